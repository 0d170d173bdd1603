/*
 * Implements the scripted Desktop for the window tests. The queue methods push answers, and the
 * Desktop overrides pop them from the front, one per showing, so answers are used in the order
 * they were queued. When a queue is empty, the matching improviser answers instead, if one is set.
 * Every showing, read, write and opened address is appended to a record the test can read back;
 * clearRecords empties those records but leaves the queues. Reads and writes go to the real file
 * system through convert/'s functions unless a one-shot failNextRead or failNextWrite is pending.
 */
#include "support/scripted_desktop.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace icogen::test {

using convert::WriteStatus;
using desktop::FileDialogComponent;
using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageIcon;

// Confirm and cancel share one queue, so a cancel queued between two confirmations answers the
// second dialog.
void ScriptedDesktop::confirmFileDialog(const QString& path) {
    fileAnswers_.emplace_back(path);
}
void ScriptedDesktop::cancelFileDialog() {
    fileAnswers_.emplace_back(std::nullopt);
}
void ScriptedDesktop::answerYes() {
    questionAnswers_.push_back(MessageAnswer::Yes);
}
void ScriptedDesktop::answerNo() {
    questionAnswers_.push_back(MessageAnswer::No);
}
void ScriptedDesktop::queueModal(ModalScript script) {
    modalScripts_.push_back(std::move(script));
}
// A second call before any write replaces the pending status rather than queuing another. The same
// holds for failNextRead.
void ScriptedDesktop::failNextWrite(WriteStatus status) {
    failWrite_ = status;
}
void ScriptedDesktop::failNextRead(convert::ReadStatus reason) {
    failRead_ = reason;
}

// After failing the test it returns a default Message, so the caller can keep going.
ScriptedDesktop::Message ScriptedDesktop::lastMessage() const {
    if (messages_.empty()) {
        ADD_FAILURE() << "no message box was shown";
        return {};
    }
    return messages_.back();
}

bool ScriptedDesktop::allAnswersUsed() const {
    return fileAnswers_.empty() && questionAnswers_.empty() && modalScripts_.empty();
}

void ScriptedDesktop::clearRecords() {
    dialogs_.clear();
    messages_.clear();
    modalRuns_.clear();
    addresses_.clear();
    written_.clear();
    read_.clear();
    secondsCalls_ = 0;
}

bool ScriptedDesktop::showFileDialog(QWidget*, FileDialogComponent& dialog) {
    // The dialog is recorded before the answer is written into it, so the record keeps the
    // settings as they were shown.
    dialogs_.push_back(dialog);
    std::optional<QString> answer;
    if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
    } else if (fileImproviser_) {
        answer = fileImproviser_(dialog);
    } else {
        ADD_FAILURE() << "a file dialog was shown with no answer queued; cancelling it";
        return false;
    }
    // A cancel returns false and leaves the dialog's fields untouched.
    if (!answer) return false;
    const bool save = dialog.kind == FileDialogComponent::Kind::Save;
    const desktop::SavePath chosen = desktop::finalSavePath(
        *answer, dialog.defaultExtension, [&](const QString& p) { return save && fileExists(p); });
    dialog.fileName = chosen.path;
    dialog.chosenFileExists = chosen.exists;
    return true;
}

MessageAnswer ScriptedDesktop::showMessage(QWidget*, const QString& text, const QString& title,
                                           MessageIcon icon, MessageButtons buttons) {
    Message message{text, title, icon, buttons, MessageAnswer::Ok};
    // An Ok-only box takes nothing from the queue and answers Ok; only other button sets use the
    // queue or the improviser.
    if (buttons != MessageButtons::Ok) {
        if (!questionAnswers_.empty()) {
            message.answer = questionAnswers_.front();
            questionAnswers_.pop_front();
        } else if (questionImproviser_) {
            message.answer = questionImproviser_(text);
        } else {
            ADD_FAILURE() << "a Yes/No box was shown with no answer queued: " << text.toStdString();
            message.answer = MessageAnswer::No;
        }
    }
    messages_.push_back(message);
    return message.answer;
}

void ScriptedDesktop::runModal(QDialog& window) {
    // The title is recorded before the window is shown. A queued empty script is used up but does
    // nothing.
    modalRuns_.push_back(window.windowTitle());
    window.setModal(true);
    window.show();
    if (!modalScripts_.empty()) {
        ModalScript script = std::move(modalScripts_.front());
        modalScripts_.pop_front();
        if (script) script(window);
    } else if (modalImproviser_) {
        modalImproviser_(window);
    }
    // What is still open is closed as the close box would close it.
    if (window.isVisible()) window.close();
}

convert::ReadResult ScriptedDesktop::readWholeFile(const QString& path) {
    read_.push_back(path);
    if (failRead_) {
        const convert::ReadStatus reason = *failRead_;
        // The failure is one-shot: it is cleared here, so the following read goes to disk. This
        // path leaves lastRead_ as it was.
        failRead_.reset();
        return convert::ReadResult{reason, nullptr};
    }
    convert::ReadResult result = convert::readFile(desktop::localPath(path));
    // Only a weak reference is kept, so lastReadBytes turns null once every holder has dropped the
    // buffer.
    lastRead_ = result.bytes;
    return result;
}

WriteStatus ScriptedDesktop::writeWholeFile(const QString& path, const ByteBuffer& bytes) {
    written_.push_back(path);
    if (failWrite_) {
        const WriteStatus status = *failWrite_;
        failWrite_.reset();
        return status;
    }
    return convert::writeFileAtomically(desktop::localPath(path), bytes);
}

bool ScriptedDesktop::fileExists(const QString& path) {
    return convert::pathExists(desktop::localPath(path));
}

// Returns the fixed value from setLocalSeconds (1 until set) and counts the calls.
int ScriptedDesktop::localSeconds() {
    ++secondsCalls_;
    return seconds_;
}

void ScriptedDesktop::openAddress(const QUrl& address) {
    addresses_.push_back(address);
}

}  // namespace icogen::test
