// Saving over an existing icon in the real program on a real X server: typing "name." over
// name.ico brings the question "确认" about name.ico; No keeps the file, Yes replaces it. The
// script checks each step; this test checks what is left on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "flow_script.h"
#include "icon/icon_file.h"

namespace icogen {
namespace {

TEST(ReplaceFlowUnderXvfb, TheQuestionIsAskedAboutTheFileWritten) {
    for (const char* tool : {"xvfb-run", "xdotool", "bash", "timeout", "cksum"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " missing";
    }
    const QString program = QStringLiteral(ICOGEN_BIN_DIR "/icogen");
    const QString script = QStringLiteral(ICOGEN_SOURCE_DIR "/tests/app/editor_flow_e2e.sh");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    ASSERT_TRUE(QFile::exists(script)) << script.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(40, 160, 220));
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
    const QString name = dir.filePath(QStringLiteral("icon"));

    const test::FlowRun run =
        test::runFlowScript(dir.path(), {program, picturePath, name},
                            {{QStringLiteral("E2E_REPLACE"), QStringLiteral("1")}});
    const std::string& log = run.log;
    ASSERT_TRUE(run.finished) << log;
    ASSERT_EQ(run.exitCode, 0) << log;

    // The 32x32 icon saved first was replaced by the 16x16 one; "icon." was never written.
    QFile saved(name + QStringLiteral(".ico"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << log;
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), icon::template16Size);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 62, icon::template16().begin()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("icon.ico"), QStringLiteral("picture.png")}));
}

}  // namespace
}  // namespace icogen
