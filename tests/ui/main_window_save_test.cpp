// Saving, clearing, leaving and the page opened on close, driven through the real main window.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "desktop/about_page.h"
#include "ui/main_window_fixture.h"

namespace icogen::test::mainwin {
namespace {

// The window's titles and texts are compared exactly, so these must match its wording character
// for character; the three are shared by several tests below.
const QString warning = QStringLiteral("警告");
const QString nothingToSave = QStringLiteral("输出图标为空，不能被保存！");
const QString replaceQuestion = QStringLiteral("图标文件已存在，要替换它吗？");

// Returns an empty buffer when the file cannot be opened, so a missing file never equals a
// non-empty icon and fails the comparisons that use it.
ByteBuffer readBack(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return ByteBuffer(b.begin(), b.end());
}

// Every test converts this same 32x32 picture, so the icon's length depends only on the chosen
// format.
TestImage somePicture() {
    return quadrantImage(32, 32, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00);
}

// Everything a save or a clear may touch, to check that a refused one touched nothing.
struct Snapshot {
    // Only outputIcon, pixels16 and pixels32 of this copy are compared by expectSame; the rest of
    // the state is carried but not checked.
    ProgramState state;
    ByteBuffer preview1, preview2;
    std::vector<Color> board1, board2;
    bool shown1, shown2, label1, label2;

    // isVisibleTo(&w) reports whether a widget would show if the window were shown, so the
    // snapshot means the same whether or not the fixture's window is on screen.
    static Snapshot of(const ProgramState& s, const ui::MainWindow& w) {
        return {s,
                w.位图画板1->backgroundPicture(),
                w.位图画板2->backgroundPicture(),
                boardPixels(*w.图标画板1),
                boardPixels(*w.图标画板2),
                w.图标画板1->isVisibleTo(&w),
                w.图标画板2->isVisibleTo(&w),
                w.标签1->isVisibleTo(&w),
                w.标签2->isVisibleTo(&w)};
    }
    // Each field is its own EXPECT, so one refused save reports every piece it changed, not just
    // the first.
    void expectSame(const Snapshot& o) const {
        EXPECT_EQ(state.outputIcon, o.state.outputIcon);
        EXPECT_EQ(state.pixels16, o.state.pixels16);
        EXPECT_EQ(state.pixels32, o.state.pixels32);
        EXPECT_EQ(preview1, o.preview1);
        EXPECT_EQ(preview2, o.preview2);
        EXPECT_EQ(board1, o.board1);
        EXPECT_EQ(board2, o.board2);
        EXPECT_EQ(shown1, o.shown1);
        EXPECT_EQ(shown2, o.shown2);
        EXPECT_EQ(label1, o.label1);
        EXPECT_EQ(label2, o.label2);
    }
};

using Saving = MainWindowFixture;

// No conversion has run, so the save stops at the warning: exactly one message, no file dialog
// opened and nothing written.
TEST_F(Saving, NothingToSaveRightAfterStartUp) {
    window->保存->click();
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, nothingToSave);
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    EXPECT_TRUE(desktop.fileDialogs().empty());
    EXPECT_TRUE(desktop.writtenPaths().empty());
}

// Runs the save test once for each of the three icon formats.
class SaveEachFormat : public MainWindowFixture, public ::testing::WithParamInterface<Format> {};

TEST_P(SaveEachFormat, WritesTheIconThenResetsTheWindow) {
    const Format format = GetParam();
    convert(format, encodePng(somePicture()), "pic.png");
    const ByteBuffer icon = state.outputIcon;
    const bool shown1 = window->图标画板1->isVisibleTo(window.get());
    const bool shown2 = window->图标画板2->isVisibleTo(window.get());
    // The complete icon files are 894 bytes for 16x16, 3262 for 32x32 and 4150 for the dual
    // format; a different length means the conversion went wrong before saving was tried.
    ASSERT_EQ(icon.size(), format == Format::Size16   ? 894u
                           : format == Format::Size32 ? 3262u
                                                      : 4150u);

    // The answer is queued before the click because the dialog is answered during it.
    desktop.confirmFileDialog(path("icon"));  // typed without an extension
    window->保存->click();

    const desktop::FileDialogComponent& d = desktop.fileDialogs().back();
    EXPECT_EQ(d.kind, desktop::FileDialogComponent::Kind::Save);
    EXPECT_EQ(d.filter, QStringLiteral("图标文件|*.ico"));
    // The save dialog opens with no name filled in; the filter and default extension are what
    // restrict and complete the name.
    EXPECT_TRUE(d.fileName.isEmpty());
    EXPECT_EQ(d.defaultExtension, QStringLiteral("ico"));
    EXPECT_TRUE(desktop.messages().empty());

    // The default extension completes the typed "icon" to icon.ico, which must hold the icon byte
    // for byte.
    EXPECT_EQ(readBack(path("icon.ico")), icon);
    EXPECT_TRUE(window->位图画板1->backgroundPicture().empty());
    EXPECT_TRUE(window->位图画板2->backgroundPicture().empty());
    EXPECT_TRUE(plain(*window->图标画板1));
    EXPECT_TRUE(plain(*window->图标画板2));
    // The reset empties the boards but leaves them shown or hidden as the conversion left them.
    EXPECT_EQ(window->图标画板1->isVisibleTo(window.get()), shown1) << "visibility is kept";
    EXPECT_EQ(window->图标画板2->isVisibleTo(window.get()), shown2);
    EXPECT_FALSE(window->标签1->isVisibleTo(window.get()));
    EXPECT_FALSE(window->标签2->isVisibleTo(window.get()));
    // After a successful save the icon and both pixel buffers are dropped.
    EXPECT_TRUE(state.outputIcon.empty());
    EXPECT_TRUE(state.pixels16.empty());
    EXPECT_TRUE(state.pixels32.empty());

    // Back in the start-up state as far as the icon goes.
    window->保存->click();
    // A second save now warns as at start-up, proving the icon is gone and not just hidden.
    EXPECT_EQ(desktop.lastMessage().text, nothingToSave);
    chooseCancelled();
    // After a cancelled picture choice the not-yet-loaded warning is shown, so the reset also
    // forgot the loaded picture.
    EXPECT_EQ(desktop.lastMessage().text, QStringLiteral("你还未载入图像文件！"));
}

// The third argument names each instance after its format, so a failure reads as the format rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Formats, SaveEachFormat,
                         ::testing::Values(Format::Size16, Format::Size32, Format::Dual),
                         [](const auto& info) { return std::string(formatName(info.param)); });

TEST_F(Saving, ReplacesAnExistingFileWithExactlyTheIconAfterAsking) {
    // The old file holds 10000 bytes, more than the 894-byte icon, so equal bytes afterwards prove
    // the file was replaced whole rather than written over its start.
    const QString target = pictureFile("old.ico", ByteBuffer(10000, 0xAB));
    convert(Format::Size16, encodeBmp(somePicture()));
    const ByteBuffer icon = state.outputIcon;
    desktop.confirmFileDialog(target);
    desktop.answerYes();
    window->保存->click();
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, replaceQuestion);
    EXPECT_EQ(desktop.lastMessage().title, QStringLiteral("确认"));
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Question);
    // The question defaults to No, so only an explicit Yes replaces a file.
    EXPECT_EQ(desktop.lastMessage().buttons, desktop::MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(readBack(target), icon);
    EXPECT_TRUE(state.outputIcon.empty());
}

// What the user types in the save dialog, which files are there already, and the answer to the
// question if one comes: the question is asked once, about the file that is written, and No
// leaves everything as it was.
struct OverwriteCase {
    const char* name;
    // Each listed file is created before the conversion, so the folder starts with exactly these
    // names.
    QStringList existing;  // files in the folder, each holding "old"
    QString typed;
    QString written;                               // the file the icon goes to
    // Also decides the expected outcome: nullopt and Yes both mean the icon is written, only No
    // keeps "old".
    std::optional<desktop::MessageAnswer> answer;  // nullopt: no question is asked
};

// Makes test output show the case name instead of the struct's bytes.
void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Overwriting : public MainWindowFixture,
                    public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwriting, AsksOnceAboutTheFileWritten) {
    const OverwriteCase& c = GetParam();
    const ByteBuffer old{'o', 'l', 'd'};
    const QString folder = path("icons");
    // mkdir fails if the folder already exists, so each case starts from a folder holding only its
    // existing files.
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& name : c.existing) writeTestFile(folder + u'/' + name, old);
    convert(Format::Dual, encodeBmp(somePicture()));
    const Snapshot before = Snapshot::of(state, *window);

    desktop.confirmFileDialog(folder + u'/' + c.typed);
    // An answer is queued only when the case expects a question; nullopt queues none.
    if (c.answer == desktop::MessageAnswer::Yes) desktop.answerYes();
    if (c.answer == desktop::MessageAnswer::No) desktop.answerNo();
    window->保存->click();

    // One message when a question is expected, none otherwise: the question is never asked twice
    // nor about a file that is not written.
    ASSERT_EQ(desktop.messages().size(), c.answer ? 1u : 0u);
    if (c.answer) {
        EXPECT_EQ(desktop.lastMessage().text, replaceQuestion);
    }
    const QString written = folder + u'/' + c.written;
    // For example NewFile has no answer, so replaced is true and out.ico must hold the icon;
    // BareNameNo answers No, so out.ico must still read "old".
    const bool replaced = c.answer != desktop::MessageAnswer::No;
    EXPECT_EQ(readBack(written), replaced ? before.state.outputIcon : old);
    // Existing files other than the written one keep "old"; in TypedNameExistsOnly, "out." and
    // ".abc" stay untouched while out.ico receives the icon.
    for (const QString& name : c.existing) {
        if (name != c.written) {
            EXPECT_EQ(readBack(folder + u'/' + name), old) << name.toStdString();
        }
    }
    if (replaced) {
        EXPECT_TRUE(state.outputIcon.empty());
    } else {
        // A refused replace writes nothing at all and leaves the window and state exactly as
        // snapshotted.
        EXPECT_TRUE(desktop.writtenPaths().empty());
        Snapshot::of(state, *window).expectSame(before);
    }
}

// Typed "out." still becomes out.ico, typed ".abc" becomes .abc.ico, so the question is about the
// completed name; case names are used as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overwriting,
    ::testing::Values(
        OverwriteCase{"NewFile", {}, "out", "out.ico", std::nullopt},
        OverwriteCase{"TrailingDotNo", {"out.ico"}, "out.", "out.ico", desktop::MessageAnswer::No},
        OverwriteCase{
            "TrailingDotYes", {"out.ico"}, "out.", "out.ico", desktop::MessageAnswer::Yes},
        OverwriteCase{"HiddenNameNo", {".abc.ico"}, ".abc", ".abc.ico", desktop::MessageAnswer::No},
        OverwriteCase{
            "HiddenNameYes", {".abc.ico"}, ".abc", ".abc.ico", desktop::MessageAnswer::Yes},
        OverwriteCase{"BareNameNo", {"out.ico"}, "out", "out.ico", desktop::MessageAnswer::No},
        // The typed name exists, but it is not the file written: nothing to ask.
        OverwriteCase{"TypedNameExistsOnly", {"out.", ".abc"}, "out.", "out.ico", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, AnswerNoThenSaveAgainAndAnswerYes) {
    const QString target = pictureFile("a.ico", ByteBuffer{'o', 'l', 'd'});
    convert(Format::Size32, encodeBmp(somePicture()));
    const ByteBuffer icon = state.outputIcon;
    desktop.confirmFileDialog(target);
    desktop.answerNo();
    window->保存->click();
    EXPECT_EQ(readBack(target), (ByteBuffer{'o', 'l', 'd'}));
    // Answering No keeps the icon, so the same conversion can be saved again.
    EXPECT_EQ(state.outputIcon, icon) << "the icon can still be saved";

    desktop.confirmFileDialog(target);
    desktop.answerYes();
    window->保存->click();
    EXPECT_EQ(readBack(target), icon);
    // One replace question per save, two in all.
    EXPECT_EQ(desktop.messages().size(), 2u);
}

// A file its owner made read-only (write bits off, which holds for root too) is not replaced.
TEST_F(Saving, AReadOnlyFileIsAFailedSave) {
    const ByteBuffer old(4150, 0x17);
    const QString target = pictureFile("kept.ico", old);
    // Only read bits are set; the write bits are off for owner, group and others.
    ASSERT_TRUE(
        QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    convert(Format::Size16, encodeBmp(somePicture()));
    const Snapshot before = Snapshot::of(state, *window);
    desktop.confirmFileDialog(target);
    desktop.answerYes();
    window->保存->click();
    // The replace question comes first, then the failure warning once the write is refused.
    ASSERT_EQ(desktop.messages().size(), 2u);
    EXPECT_EQ(desktop.messages()[0].text, replaceQuestion);
    EXPECT_EQ(desktop.lastMessage().text, QStringLiteral("图标文件保存失败！"));
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    EXPECT_EQ(readBack(target), old);
    // The save must not have added any write permission to get the file replaced.
    EXPECT_EQ(QFileInfo(target).permissions() &
                  (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    Snapshot::of(state, *window).expectSame(before);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

// A cancelled dialog is silent: no message, no write and no change to state or boards.
TEST_F(Saving, ACancelledDialogKeepsEverything) {
    convert(Format::Dual, encodeBmp(somePicture()));
    const Snapshot before = Snapshot::of(state, *window);
    desktop.cancelFileDialog();
    window->保存->click();
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_TRUE(desktop.writtenPaths().empty());
    Snapshot::of(state, *window).expectSame(before);

    // The icon can still be saved.
    desktop.confirmFileDialog(path("later.ico"));
    window->保存->click();
    // The snapshot's icon is what the later save writes, since the cancel kept it.
    EXPECT_EQ(readBack(path("later.ico")), before.state.outputIcon);
}

// An empty name brings its own warning rather than a dialog retry, and changes nothing.
TEST_F(Saving, AnEmptyNameIsRefusedAndKeepsEverything) {
    convert(Format::Size32, encodeBmp(somePicture()));
    const Snapshot before = Snapshot::of(state, *window);
    desktop.confirmFileDialog(QString());
    window->保存->click();
    EXPECT_EQ(desktop.lastMessage().text, QStringLiteral("文件名称不能为空！"));
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_TRUE(desktop.writtenPaths().empty());
    Snapshot::of(state, *window).expectSame(before);
}

// A write that fails, by the desktop's report or for real on the disk.
struct FailedWrite {
    const char* name;
    // A set status is injected through the desktop; nullopt makes the real file system fail
    // instead.
    std::optional<convert::WriteStatus> reported;  // nullopt: a real file system failure
};

void PrintTo(const FailedWrite& c, std::ostream* os) {
    *os << c.name;
}

class FailingSave : public MainWindowFixture, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(FailingSave, WarnsAndKeepsTheIconAndTheWindow) {
    window->show();
    convert(Format::Dual, encodeBmp(somePicture()));
    const Snapshot before = Snapshot::of(state, *window);

    // A "folder" that is a file cannot hold the icon, whoever runs the test (root included).
    const QString blocker = pictureFile("not-a-folder", ByteBuffer{1, 2, 3});
    // The path goes through a regular file, so creating the icon fails on the disk itself.
    QString target = blocker + QStringLiteral("/icon.ico");
    // With an injected status the target is moved to an ordinary path in the test folder, so only
    // the injected report can make the save fail.
    if (GetParam().reported) {
        desktop.failNextWrite(*GetParam().reported);
        target = path("reported.ico");
    }
    desktop.confirmFileDialog(target);
    window->保存->click();

    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, QStringLiteral("图标文件保存失败！"));
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    Snapshot::of(state, *window).expectSame(before);
    // Neither kind of failure leaves the target behind.
    EXPECT_FALSE(QFileInfo::exists(target));
    // QDir::Hidden includes hidden names, so any leftover temporary file, dot-named or not, would
    // break this exact two-name list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("not-a-folder"), QStringLiteral("p")}))
        << "no temporary file is left behind";

    // Saving somewhere else then works.
    desktop.confirmFileDialog(path("elsewhere.ico"));
    window->保存->click();
    EXPECT_EQ(readBack(path("elsewhere.ico")), before.state.outputIcon);
    // The successful retry still resets the state as a normal save does.
    EXPECT_TRUE(state.outputIcon.empty());
}

// One real failure and four injected statuses, each expected to bring the same warning and keep
// everything.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailingSave,
    ::testing::Values(FailedWrite{"FolderIsAFile", std::nullopt},
                      FailedWrite{"CannotCreate", convert::WriteStatus::CannotCreate},
                      FailedWrite{"WriteFailed", convert::WriteStatus::WriteFailed},
                      FailedWrite{"VerifyFailed", convert::WriteStatus::VerifyFailed},
                      FailedWrite{"RenameFailed", convert::WriteStatus::RenameFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, AResultBoardKeepsItsBackgroundPictureThroughASaveButNotAClear) {
    convert(Format::Size16, encodeBmp(somePicture()));
    // As the editor's acceptance leaves it: the edited icon as the board's background picture.
    const ByteBuffer edited = icon::fillTemplate16(ByteBuffer(768, 0x40));
    window->图标画板1->setBackgroundPicture(edited);
    const auto withEdit = boardPixels(*window->图标画板1);
    ASSERT_FALSE(plain(*window->图标画板1));

    desktop.confirmFileDialog(path("a.ico"));
    window->保存->click();
    // A save resets the preview boards but leaves this board's background picture, so its pixels
    // stay the edited ones.
    EXPECT_EQ(boardPixels(*window->图标画板1), withEdit);

    window->清除->click();
    // Clearing removes the background picture, so the board is plain again.
    EXPECT_TRUE(plain(*window->图标画板1));
}

// ---- clearing ------------------------------------------------------------------------------

TEST_F(Saving, ClearResetsTheConversionAndNothingElse) {
    convert(Format::Size16, encodeBmp(somePicture()));
    // Editor state is set to unusual values so the checks below can prove clearing leaves it
    // alone.
    state.workIcon16 = ByteBuffer(894, 7);
    state.colorGrid16 = ColorGrid::square(16);
    state.editSize = 1;

    // Clearing asks nothing, unlike a replace on save.
    window->清除->click();
    EXPECT_TRUE(desktop.messages().empty()) << "no question is asked";
    EXPECT_TRUE(state.outputIcon.empty());
    EXPECT_TRUE(state.pixels16.empty());
    EXPECT_TRUE(state.pixels32.empty());
    EXPECT_TRUE(window->位图画板1->backgroundPicture().empty());
    EXPECT_TRUE(window->位图画板2->backgroundPicture().empty());
    EXPECT_TRUE(plain(*window->图标画板1));
    EXPECT_TRUE(plain(*window->图标画板2));
    EXPECT_TRUE(window->图标画板1->isVisibleTo(window.get()));
    // A 16x16 conversion hides the second board, and clearing does not show it again.
    EXPECT_FALSE(window->图标画板2->isVisibleTo(window.get())) << "the conversion hid it";
    EXPECT_FALSE(window->标签1->isVisibleTo(window.get()));
    EXPECT_TRUE(window->单选框1->isChecked());
    EXPECT_EQ(state.workIcon16, ByteBuffer(894, 7)) << "the editor's state is not touched";
    // square(16) made 16x16 = 256 cells; the count is unchanged.
    EXPECT_EQ(state.colorGrid16.cells.size(), 256u);
    EXPECT_EQ(state.editSize, 1);

    window->保存->click();
    EXPECT_EQ(desktop.lastMessage().text, nothingToSave);
}

// ---- leaving and the page on close -----------------------------------------------------------

TEST_F(Saving, LeaveEndsTheProgramWithoutAskingOrOpeningThePage) {
    window->show();
    convert(Format::Size32, encodeBmp(somePicture()));
    // Seconds 0, 3 and 30 are all multiples of three, which on close would open the page; here
    // none does.
    for (int s : {0, 3, 30}) {
        desktop.setLocalSeconds(s);
        window->退出->click();
    }
    // Each of the three clicks calls the end callback once, without closing the window.
    EXPECT_EQ(endCalls, 3);
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_TRUE(desktop.openedAddresses().empty());
    // The clock is never read on this path, so the seconds cannot matter.
    EXPECT_EQ(desktop.localSecondsCalls(), 0);
    EXPECT_TRUE(window->isVisible()) << "the window is not closed on this path";
    EXPECT_TRUE(desktop.writtenPaths().empty()) << "an unsaved icon is not saved";
}

TEST(PromoteOnClose, OpensThePageWhenTheSecondsAreAMultipleOfThree) {
    int opened = 0;
    // A fresh state, desktop and window for every second, so one close cannot affect the next.
    for (int s = 0; s < 60; ++s) {
        ProgramState state;
        initProgramState(state);
        ScriptedDesktop desktop;
        desktop.setLocalSeconds(s);
        int ends = 0;
        ui::MainWindow window(state, desktop, [&] { ++ends; });
        window.show();
        window.close();
        // Each close reads the local seconds exactly once.
        EXPECT_EQ(desktop.localSecondsCalls(), 1) << s;
        EXPECT_EQ(ends, 0) << "closing is not 退出";
        const bool expected = s % 3 == 0;
        ASSERT_EQ(desktop.openedAddresses().size(), expected ? 1u : 0u) << "second " << s;
        if (expected) {
            ++opened;
            EXPECT_EQ(desktop.openedAddresses()[0], ui::MainWindow::promotionAddress());
        }
    }
    // Of seconds 0 to 59, the multiples of three are 0, 3, ..., 57: twenty in all.
    EXPECT_EQ(opened, 20);
}

// ---- the page itself -------------------------------------------------------------------------

class AboutPage : public ::testing::Test {
  protected:
    // The cache variable is saved so TearDown can restore it, or unset it if it was not set.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        saved = qgetenv("XDG_CACHE_HOME");
        hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    }
    void TearDown() override {
        if (hadCache)
            qputenv("XDG_CACHE_HOME", saved);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    QTemporaryDir home;
    QByteArray saved;
    bool hadCache = false;
};

TEST_F(AboutPage, IsALocalFileWithTheShippedPage) {
    // Points the cache at the temporary folder; the page must then be icogen/about.html inside it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    const QUrl url = ui::MainWindow::promotionAddress();
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_EQ(url.toLocalFile(), home.filePath(QStringLiteral("icogen/about.html")));
    const ByteBuffer page = readBack(url.toLocalFile());
    const QByteArray html = desktop::aboutPageHtml();
    ASSERT_FALSE(html.isEmpty());
    EXPECT_EQ(page, ByteBuffer(html.begin(), html.end()));
    // The page is checked for the converter's name and for having no web addresses.
    EXPECT_TRUE(html.contains("icogen-convert"));
    EXPECT_FALSE(html.contains("http://") || html.contains("https://"))
        << "the page needs no network";

    // An outdated copy is replaced.
    writeTestFile(url.toLocalFile(), ByteBuffer{'o', 'l', 'd'});
    EXPECT_EQ(ui::MainWindow::promotionAddress(), url);
    EXPECT_EQ(readBack(url.toLocalFile()), ByteBuffer(html.begin(), html.end()));
}

TEST_F(AboutPage, FallsBackToAPrivateTemporaryFolderWhenTheCacheCannotBeWritten) {
    // A regular file used as the cache path, so no cache folder can be created under it.
    const QString blocker = home.filePath(QStringLiteral("file"));
    writeTestFile(blocker, ByteBuffer{1});
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker));
    const QUrl url = ui::MainWindow::promotionAddress();
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.toLocalFile().startsWith(QDir::tempPath()));
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
    // The fallback folder must not be writable by group or others.
    EXPECT_EQ(QFileInfo(QFileInfo(url.toLocalFile()).path()).permissions() &
                  (QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

}  // namespace
}  // namespace icogen::test::mainwin
