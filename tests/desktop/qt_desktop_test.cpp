// The real QtDesktop: its file dialog and message boxes are shown for real (offscreen) and driven
// from a timer as a user would drive them, so its own decisions are what is tested.
#include "desktop/qt_desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/local_files.h"

namespace icogen::desktop {

using convert::isWriteProtected;
using convert::ReadStatus;
using test::pathExists;
using test::readFile;
using test::readFileBytes;
using test::writeFileAtomically;
using namespace Qt::StringLiterals;
namespace {

// Runs `act` on each modal window that comes up while `show` runs, from a timer in the modal
// window's own event loop. A window still open after a few seconds is rejected, so a test that
// goes wrong fails instead of hanging.
class ModalDriver {
  public:
    using Act = std::function<void(QWidget&)>;

    void run(const std::function<void()>& show, const Act& act) {
        QTimer timer;
        QElapsedTimer clock;
        QWidget* current = nullptr;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            if (modal != current) {
                current = modal;
                clock.start();
                // Not from this slot: an action that opens another modal window blocks until
                // that one closes, and this timer does not fire while its slot runs.
                QTimer::singleShot(0, modal, [&act, modal] { act(*modal); });
            } else if (clock.elapsed() > 5000) {
                ADD_FAILURE() << "a modal window was left open: "
                              << modal->windowTitle().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            }
        });
        timer.start();
        show();
        timer.stop();
    }
};

// ---------------------------------------------------------------- the save dialog

struct TypedCase {
    const char* name;
    QStringList existing;  // files in the folder before the dialog is shown
    QString typed;         // what the user types in the name field before pressing Enter
    QString written;       // the file the save writes, relative to the folder
    bool exists;           // so the program asks
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class RealSaveDialog : public ::testing::TestWithParam<TypedCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        before = QDir::currentPath();
        // The save dialog opens in the current folder, as the main window leaves its name empty.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(before); }

    QTemporaryDir dir;
    QString before;
};

TEST_P(RealSaveDialog, ReturnsTheFinalPathAndNeverAsksItself) {
    const TypedCase& c = GetParam();
    for (const QString& name : c.existing) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogComponent dialog;
    dialog.kind = FileDialogComponent::Kind::Save;
    dialog.filter = u"图标文件|*.ico"_s;
    dialog.defaultExtension = u"ico"_s;
    dialog.fileMustExist = true;
    dialog.askBeforeOverwrite = true;

    QtDesktop desktop;
    bool confirmed = false;
    int fileDialogs = 0;
    QStringList boxes;  // message boxes shown by the file dialog itself
    ModalDriver().run([&] { confirmed = desktop.showFileDialog(nullptr, dialog); },
                      [&](QWidget& modal) {
                          if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                              boxes << box->text();
                              box->reject();  // Esc: do not replace
                              return;
                          }
                          auto* fileDialog = qobject_cast<QFileDialog*>(&modal);
                          ASSERT_NE(fileDialog, nullptr) << modal.metaObject()->className();
                          if (fileDialogs++ > 0) {  // back after a question: give up
                              fileDialog->reject();
                              return;
                          }
                          auto* name = fileDialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
                          ASSERT_NE(name, nullptr);
                          name->setText(c.typed);
                          QTest::keyClick(name, Qt::Key_Return);
                      });

    EXPECT_TRUE(boxes.isEmpty()) << "the dialog asked: " << boxes.join(u'|').toStdString();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(dialog.fileName, dir.filePath(c.written));
    EXPECT_EQ(dialog.chosenFileExists, c.exists);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath())
        << "the current folder follows the chosen one";
}

INSTANTIATE_TEST_SUITE_P(
    Names, RealSaveDialog,
    ::testing::Values(
        TypedCase{"BareName", {}, u"out"_s, u"out.ico"_s, false},
        TypedCase{"BareNameOverExisting", {u"out.ico"_s}, u"out"_s, u"out.ico"_s, true},
        TypedCase{"TrailingDotOverExisting", {u"out.ico"_s}, u"out."_s, u"out.ico"_s, true},
        TypedCase{"TrailingDotNameExists", {u"out."_s}, u"out."_s, u"out.ico"_s, false},
        TypedCase{"HiddenNameOverExisting", {u".abc.ico"_s}, u".abc"_s, u".abc.ico"_s, true},
        TypedCase{"FullNameOverExisting", {u"out.ico"_s}, u"out.ico"_s, u"out.ico"_s, true},
        TypedCase{"OtherExtension", {}, u"图标.png"_s, u"图标.png"_s, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- message boxes

struct BoxCase {
    const char* name;
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon shownIcon;
    bool noIsDefault;
    MessageAnswer enterAnswers;  // what pressing Enter answers
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class RealMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealMessageBox, ShowsTheIconAndTheDefaultAnswer) {
    const BoxCase& c = GetParam();
    QtDesktop desktop;
    const QString text = u"图标文件已存在，要替换它吗？"_s;
    MessageAnswer answer = MessageAnswer::Ok;
    ModalDriver().run(
        [&] { answer = desktop.showMessage(nullptr, text, u"确认"_s, c.icon, c.buttons); },
        [&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->windowTitle(), u"确认"_s);
            EXPECT_EQ(box->icon(), c.shownIcon);
            const bool yesNo = c.buttons != MessageButtons::Ok;
            EXPECT_EQ(box->standardButtons(), yesNo
                                                  ? QMessageBox::Yes | QMessageBox::No
                                                  : QMessageBox::StandardButtons(QMessageBox::Ok));
            if (yesNo) {
                EXPECT_EQ(box->defaultButton() == box->button(QMessageBox::No), c.noIsDefault);
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
    EXPECT_EQ(answer, c.enterAnswers);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealMessageBox,
    ::testing::Values(BoxCase{"ReplaceQuestion", MessageIcon::Question,
                              MessageButtons::YesNoDefaultNo, QMessageBox::Question, true,
                              MessageAnswer::No},
                      BoxCase{"OtherYesNoKeepsYes", MessageIcon::Information, MessageButtons::YesNo,
                              QMessageBox::Information, false, MessageAnswer::Yes},
                      BoxCase{"Warning", MessageIcon::Warning, MessageButtons::Ok,
                              QMessageBox::Warning, false, MessageAnswer::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace icogen::desktop
