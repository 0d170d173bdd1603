// The version record and the desktop files: version 1.1.0.0 and the window title wherever the
// program describes itself. The version is set once, in CMakeLists.txt; the build writes it into
// icogen/version.h, the about page, the Windows resource script and the metainfo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "app/program.h"
#include "desktop/about_page.h"
#include "icogen/version.h"
#include "ui/main/main_window.h"

namespace icogen {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString sourceDir = QStringLiteral(ICOGEN_SOURCE_DIR);
const QString shareDir = QStringLiteral(ICOGEN_BIN_DIR "/../share");
const QString generatedDir = QStringLiteral(ICOGEN_GENERATED_DIR);
const QString version = QString::fromLatin1(ICOGEN_VERSION);

QString readText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(VersionRecord, TitleCarriesTheContactNumber) {
    EXPECT_EQ(ui::MainWindow::windowTitleText(), u"澄溪ICO图标生成器 V1.0 BY 墨舟 QQ：31415926"_s);
}

TEST(VersionRecord, ApplicationSaysItsVersion) {
    app::configureApplication();
    EXPECT_EQ(QCoreApplication::applicationVersion(), u"1.1.0.0"_s);
    EXPECT_EQ(QCoreApplication::applicationName(), u"icogen"_s);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    EXPECT_EQ(QString::fromLatin1(applicationVersion), u"1.1.0.0"_s);
    EXPECT_EQ(version, u"1.1.0.0"_s);
}

// Every file the build fills in carries the project version, and nothing is left unfilled.
TEST(VersionRecord, WrittenFilesCarryTheProjectVersion) {
    const QString about = QString::fromUtf8(desktop::aboutPageHtml());
    const QString rc = readText(generatedDir + u"/icogen.rc"_s);
    const QString id = QStringLiteral(ICOGEN_APP_ID);
    const QString meta = readText(shareDir + u"/metainfo/"_s + id + u".metainfo.xml"_s);
    const QString entry = readText(shareDir + u"/applications/"_s + id + u".desktop"_s);

    EXPECT_TRUE(about.contains(u"<title>澄溪ICO图标生成器 "_s + version + u"</title>"_s));
    EXPECT_TRUE(about.contains(u"<p class=\"version\">icogen "_s + version + u" — "_s));
    EXPECT_TRUE(rc.contains(u"VALUE \"FileVersion\", \""_s + version + u"\""_s));
    EXPECT_TRUE(meta.contains(u"<release version=\""_s + version + u"\""_s));
    const QRegularExpression placeholder(u"@[A-Za-z_]+@"_s);
    for (const QString* text : {&about, &rc, &meta, &entry})
        EXPECT_FALSE(text->contains(placeholder)) << text->left(80).toStdString();
}

// No source file spells the version out: a second copy would go stale when the version changes.
TEST(VersionRecord, TheVersionIsWrittenOnlyInTheBuildFile) {
    int files = 0;
    for (const QString& folder : {u"/src"_s, u"/cmake"_s}) {
        QDirIterator it(sourceDir + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            EXPECT_FALSE(readText(path).contains(version)) << path.toStdString();
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(readText(sourceDir + u"/CMakeLists.txt"_s)
                    .contains(u"project(icogen VERSION "_s + version + u" "_s));
}

// The desktop entry and the metainfo are named after the reverse-DNS id, and the entry's icon
// is the menu icon installed under the same name.
TEST(VersionRecord, DesktopEntryDescribesTheProgram) {
    const QString id = QStringLiteral(ICOGEN_APP_ID);
    EXPECT_TRUE(id.contains(QRegularExpression(u"^[a-z]+(\\.[A-Za-z][A-Za-z0-9_]*){2,}$"_s)))
        << "reverse-DNS: " << id.toStdString();
    const QString entry = readText(shareDir + u"/applications/"_s + id + u".desktop"_s);
    const QStringList lines = entry.split(u'\n');
    EXPECT_EQ(lines.value(0), u"[Desktop Entry]"_s);
    for (const QString& expected :
         {u"Type=Application"_s, u"Comment="_s + ui::MainWindow::windowTitleText(), u"Icon="_s + id,
          u"Exec=icogen"_s, u"Name=icogen"_s})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(entry.contains(
        QRegularExpression(u"^Categories=.*Graphics;"_s, QRegularExpression::MultilineOption)));
    EXPECT_TRUE(QFile::exists(shareDir + u"/icons/hicolor/48x48/apps/"_s + id + u".png"_s));

    const QString meta = readText(shareDir + u"/metainfo/"_s + id + u".metainfo.xml"_s);
    EXPECT_TRUE(meta.contains(u"<id>"_s + id + u"</id>"_s));
    EXPECT_TRUE(meta.contains(u"<release version=\"1.1.0.0\""_s));
    EXPECT_TRUE(
        meta.contains(u"<summary>"_s + ui::MainWindow::windowTitleText() + u"</summary>"_s));
    EXPECT_TRUE(
        meta.contains(u"<launchable type=\"desktop-id\">"_s + id + u".desktop</launchable>"_s));
}

// The build writes icogen.rc but does not compile it (icogen builds for Linux only); its fields
// are read here as text.
TEST(VersionRecord, WindowsResourceScriptHasTheRecord) {
    const QString rc = readText(generatedDir + u"/icogen.rc"_s);
    const auto has = [&](const QString& pattern) {
        return rc.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption));
    };
    // The icon group comes before any other resource.
    const auto firstResource = QRegularExpression(u"^\\s*(\\w+)\\s+(ICON|VERSIONINFO)\\b"_s,
                                                  QRegularExpression::MultilineOption)
                                   .match(rc);
    ASSERT_TRUE(firstResource.hasMatch());
    EXPECT_EQ(firstResource.captured(1), u"DEFAULT_ICON"_s);
    EXPECT_EQ(firstResource.captured(2), u"ICON"_s);

    EXPECT_TRUE(has(u"^\\s*FILEVERSION 1,1,0,0$"_s));
    EXPECT_TRUE(has(u"^\\s*PRODUCTVERSION 1,1,0,0$"_s));
    EXPECT_TRUE(has(u"^\\s*FILEFLAGS 0x0L$"_s));
    EXPECT_TRUE(has(u"^\\s*FILEOS VOS__WINDOWS32$"_s));
    EXPECT_TRUE(has(u"^\\s*FILETYPE VFT_APP$"_s));
    EXPECT_TRUE(has(u"^\\s*BLOCK \"080404B0\"$"_s));
    EXPECT_TRUE(has(u"^\\s*VALUE \"FileVersion\", \"1\\.1\\.0\\.0\"$"_s));
    EXPECT_TRUE(has(u"^\\s*VALUE \"ProductVersion\", \"1\\.1\\.0\\.0\"$"_s));
    for (const char* key :
         {"FileDescription", "ProductName", "CompanyName", "LegalCopyright", "Comments"})
        EXPECT_TRUE(has(u"^\\s*VALUE \""_s + QLatin1String(key) + u"\", ICOGEN_WINDOW_TITLE$"_s))
            << key;
    EXPECT_TRUE(has(u"^\\s*VALUE \"Translation\", 0x0804, 0x04B0$"_s));
    // The files it names exist: the title header the build writes and the application icon.
    const auto named = [&](const QString& pattern) {
        const auto m = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(rc);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    const QString title = named(u"^#include \"([^\"]+)\"$"_s);
    const QString icon = named(u"^DEFAULT_ICON ICON \"([^\"]+)\"$"_s);
    EXPECT_TRUE(title.endsWith(u"/icogen/window_title.h"_s)) << title.toStdString();
    EXPECT_TRUE(QFile::exists(title)) << title.toStdString();
    EXPECT_TRUE(icon.endsWith(u"/app_icon.ico"_s)) << icon.toStdString();
    EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
    EXPECT_TRUE(has(u"^#pragma code_page\\(65001\\)$"_s));
}

}  // namespace
}  // namespace icogen
