// Whole-file read and atomic write, the file dialog component's settings, the busy cursor and
// the scripted desktop the window tests rely on.
#include "desktop/desktop.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>

#include "desktop/file_dialog.h"
#include "support/local_files.h"
#include "support/scripted_desktop.h"

namespace icogen::desktop {

using convert::ReadStatus;
using test::bytesOf;
using namespace Qt::StringLiterals;
namespace {

using FileTest = test::TempFolderTest;

// The file functions themselves are tested in tests/convert/file_write_test.cpp.

// ---------------------------------------------------------------- file dialog component

struct FilterCase {
    // Becomes the suffix of the test's name through the generator below, so it may hold only
    // letters, digits and underscores.
    std::string name;
    // Pairs of description and patterns joined by '|', the patterns of one pair separated by ';'.
    QString filter;
    // One Qt name filter per pair that has patterns; the OpenDialog case shows a description that
    // already ends in its own parentheses kept without the patterns appended.
    QStringList expected;
};

class QtFilterTest : public ::testing::TestWithParam<FilterCase> {};

// A fresh component each run, so only the filter set here reaches qtNameFilters; an empty filter
// gives an empty list, and a trailing description with no patterns is dropped.
TEST_P(QtFilterTest, Converts) {
    FileDialogComponent dialog;
    dialog.filter = GetParam().filter;
    EXPECT_EQ(dialog.qtNameFilters(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, QtFilterTest,
    ::testing::Values(
        FilterCase{
            "OpenDialog",
            u"图像文件|*.bmp;*.jpg;*.gif;*.tif;*.pcx;*.ico;*.cur;*.png|所有文件(*.*)|*.*"_s,
            {u"图像文件 (*.bmp *.jpg *.gif *.tif *.pcx *.ico *.cur *.png)"_s, u"所有文件(*.*)"_s}},
        FilterCase{"SaveDialog", u"图标文件|*.ico"_s, {u"图标文件 (*.ico)"_s}},
        FilterCase{"Empty", QString(), {}},
        FilterCase{
            "DescriptionWithoutPatterns", u"图标文件|*.ico|孤立"_s, {u"图标文件 (*.ico)"_s}}),
    [](const auto& info) { return info.param.name; });

struct ExtensionCase {
    std::string name;
    QString defaultExtension;
    QString typed;
    QString expected;
};

class DefaultExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// The default extension is added only when the last path component lacks one: a dot in a folder
// name ('my.icons') does not count, a trailing dot is filled in so 'abc.' gives 'abc.ico', a
// leading dot marks a hidden name rather than an extension, and a default written with its dot
// ('.ico') is not doubled.
TEST_P(DefaultExtensionTest, AddsOnlyWhenTheFileHasNone) {
    FileDialogComponent dialog;
    dialog.defaultExtension = GetParam().defaultExtension;
    EXPECT_EQ(dialog.withDefaultExtension(GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DefaultExtensionTest,
    ::testing::Values(ExtensionCase{"Bare", "ico", "abc", "abc.ico"},
                      ExtensionCase{"OtherExtensionKept", "ico", "abc.png", "abc.png"},
                      ExtensionCase{"SameExtension", "ico", "/tmp/abc.ico", "/tmp/abc.ico"},
                      ExtensionCase{"DottedFolder", "ico", "/home/me/my.icons/abc",
                                    "/home/me/my.icons/abc.ico"},
                      ExtensionCase{"TrailingDot", "ico", "/tmp/abc.", "/tmp/abc.ico"},
                      ExtensionCase{"HiddenName", "ico", "/tmp/.abc", "/tmp/.abc.ico"},
                      ExtensionCase{"EmptyNameStaysEmpty", "ico", "", ""},
                      ExtensionCase{"NoDefault", "", "abc", "abc"},
                      ExtensionCase{"DefaultWithDot", ".ico", "abc", "abc.ico"}),
    [](const auto& info) { return info.param.name; });

TEST(BusyCursor, ShowsTheWaitCursorWhileItLives) {
    // The override cursor must be unset on entry, else the final check could not tell that
    // BusyCursor's destructor removed exactly the one it set.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------- scripted desktop

using test::ScriptedDesktop;

TEST(ScriptedDesktop, FileDialogAnswersAndRecordsSettings) {
    ScriptedDesktop desktop;
    FileDialogComponent dialog;
    dialog.kind = FileDialogComponent::Kind::Save;
    dialog.defaultExtension = "ico";
    dialog.fileName = "/before/x.bmp";
    // Answers are queued before any dialog is shown and used in queue order: the first dialog gets
    // the confirmed name, the second the cancel.
    desktop.confirmFileDialog("/tmp/out");
    desktop.cancelFileDialog();
    EXPECT_TRUE(desktop.showFileDialog(nullptr, dialog));
    // The confirmed name has no extension, so the default one is added, as withDefaultExtension
    // does.
    EXPECT_EQ(dialog.fileName, "/tmp/out.ico");
    EXPECT_FALSE(desktop.showFileDialog(nullptr, dialog));
    // A cancelled dialog returns false and leaves fileName as it was.
    EXPECT_EQ(dialog.fileName, "/tmp/out.ico");
    ASSERT_EQ(desktop.fileDialogs().size(), 2u);
    // The first record still holds the name from before the dialog, so a dialog is recorded as it
    // was when shown, before its answer is written back.
    EXPECT_EQ(desktop.fileDialogs()[0].fileName, "/before/x.bmp");
    EXPECT_EQ(desktop.fileDialogs()[0].kind, FileDialogComponent::Kind::Save);
    EXPECT_EQ(desktop.fileDialogs()[1].fileName, "/tmp/out.ico");
    EXPECT_TRUE(desktop.allAnswersUsed());
}

TEST(ScriptedDesktop, RecordsMessagesAndAnswersQuestions) {
    ScriptedDesktop desktop;
    // One queued answer serves both messages: the Ok-only box answers Ok without taking it,
    // leaving Yes for the Yes/No question.
    desktop.answerYes();
    EXPECT_EQ(desktop.showMessage(nullptr, u"你还未载入图像文件！"_s, u"警告"_s,
                                  MessageIcon::Warning, MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_EQ(desktop.showMessage(nullptr, u"真的放弃编辑成果？"_s, u"信息"_s,
                                  MessageIcon::Information, MessageButtons::YesNo),
              MessageAnswer::Yes);
    ASSERT_EQ(desktop.messages().size(), 2u);
    EXPECT_EQ(desktop.messages()[0].text, u"你还未载入图像文件！"_s);
    EXPECT_EQ(desktop.messages()[0].title, u"警告"_s);
    EXPECT_EQ(desktop.lastMessage().icon, MessageIcon::Information);
    EXPECT_EQ(desktop.lastMessage().buttons, MessageButtons::YesNo);
}

TEST(ScriptedDesktop, UnansweredQuestionFailsTheTestAndAnswersNo) {
    ScriptedDesktop desktop;
    // Starts as Yes so the later check proves showMessage returned No rather than the value being
    // left untouched.
    MessageAnswer answer = MessageAnswer::Yes;
    // A missing answer is a nonfatal test failure, caught here by its message text, so the call
    // still returns a value.
    EXPECT_NONFATAL_FAILURE(answer = desktop.showMessage(
                                nullptr, "?", "t", MessageIcon::Information, MessageButtons::YesNo),
                            "no answer queued");
    EXPECT_EQ(answer, MessageAnswer::No);
}

TEST(ScriptedDesktop, RunModalRunsTheScriptThenClosesTheWindow) {
    ScriptedDesktop desktop;
    QDialog window;
    window.setWindowTitle(u"图标编辑"_s);
    // Owned by the window through its parent, so it is deleted with the window.
    auto* button = new QPushButton("ok", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    bool wasVisible = false;
    // The script gets the window while it is shown, which is why it sees it visible and can click
    // its button.
    desktop.queueModal([&](QDialog& shown) {
        wasVisible = shown.isVisible();
        shown.findChild<QPushButton*>()->click();
    });
    desktop.runModal(window);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(window.isVisible());
    // Each run is recorded by window title.
    EXPECT_EQ(desktop.modalRuns(), std::vector<QString>{u"图标编辑"_s});
}

// path() and entries() come from the TempFolderTest fixture: a path inside its folder and the
// names the folder holds.
TEST_F(FileTest, ScriptedWritesCanFailWithoutTouchingTheDisk) {
    ScriptedDesktop desktop;
    // Only the next write fails; the one after it succeeds and reads back.
    desktop.failNextWrite();
    EXPECT_EQ(desktop.writeWholeFile(path("a.ico"), bytesOf("x")), WriteStatus::WriteFailed);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(desktop.writeWholeFile(path("a.ico"), bytesOf("x")), WriteStatus::Ok);
    EXPECT_EQ(desktop.readWholeFile(path("a.ico")).data(), bytesOf("x"));
    desktop.failNextRead();
    EXPECT_EQ(desktop.readWholeFile(path("a.ico")).status, ReadStatus::Unreadable);
    // Two entries: the failed write is recorded as well as the successful one.
    EXPECT_EQ(desktop.writtenPaths().size(), 2u);
}

}  // namespace
}  // namespace icogen::desktop
