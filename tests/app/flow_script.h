// Runs tests/app/editor_flow_e2e.sh, which drives the built program with xdotool, on a fresh
// X server of xvfb-run, and reports how it ended.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace icogen::test {

struct FlowRun {
    bool finished = false;  // within its time, and exited normally
    int exitCode = -1;
    std::string log;  // the script's standard error
};

// `environment` adds variables (E2E_REPLACE=1 and the like) to the script's environment.
inline FlowRun runFlowScript(const QString& folder, const QStringList& arguments,
                             const std::vector<std::pair<QString, QString>>& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the real X server of xvfb-run
    for (const char* name : {"E2E_FORMAT", "E2E_SCREENSHOT", "E2E_REPLACE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Keeps the promotional page out of the run (and changes nothing else).
    env.insert(QStringLiteral("ICOGEN_TEST_ACTION"), QStringLiteral("none"));
    for (const auto& [name, value] : environment) env.insert(name, value);

    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(folder);
    run.start(QStringLiteral("xvfb-run"),
              QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 1024x768x24"), QStringLiteral("bash"),
                          QStringLiteral(ICOGEN_SOURCE_DIR "/tests/app/editor_flow_e2e.sh")} +
                  arguments);
    FlowRun result;
    result.finished = run.waitForStarted(30000) && run.waitForFinished(180000);
    if (!result.finished) run.kill();
    run.waitForFinished(5000);
    result.log = run.readAllStandardError().toStdString();
    result.finished = result.finished && run.exitStatus() == QProcess::NormalExit;
    result.exitCode = run.exitCode();
    return result;
}

}  // namespace icogen::test
