// A Desktop for tests: file dialogs, questions and modal windows are answered from queues, and
// every showing is recorded so a test can assert exactly what the user would have seen.
#pragma once

#include <QMimeData>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/desktop.h"

namespace icogen::test {

class ScriptedDesktop : public desktop::Desktop {
  public:
    struct Message {
        QString text;
        QString title;
        desktop::MessageIcon icon = desktop::MessageIcon::Warning;
        desktop::MessageButtons buttons = desktop::MessageButtons::Ok;
        desktop::MessageAnswer answer = desktop::MessageAnswer::Ok;
    };
    // Drives the shown window with QTest events or direct clicks.
    using ModalScript = std::function<void(QDialog&)>;

    // --- answers, used in the order they were queued ---
    // The next file dialog is confirmed with this path, as if typed: the final path is decided
    // as the real dialog decides it (finalSavePath, with fileExists looking at the real file
    // system); an empty path is confirmed as typed.
    void confirmFileDialog(const QString& path);
    void cancelFileDialog();
    // Answers for Yes/No boxes (either kind). A Yes/No box with nothing queued (and no
    // improviser, below) fails the test and answers No.
    void answerYes();
    void answerNo();
    // Script for the next runModal. Without one, the window is shown and closed at once.
    void queueModal(ModalScript script);
    // The next write returns `status` without touching the disk.
    void failNextWrite(convert::WriteStatus status = convert::WriteStatus::WriteFailed);
    // The next read fails for this reason without touching the disk.
    void failNextRead(convert::ReadStatus reason = convert::ReadStatus::Unreadable);
    void setLocalSeconds(int seconds) { seconds_ = seconds; }
    // What the clipboard holds from now on (null: nothing).
    void setClipboard(std::unique_ptr<QMimeData> contents) { clipboard_ = std::move(contents); }

    // --- improvised answers, for randomized tests ---
    // When nothing is queued, a file dialog, a Yes/No box or a modal window is handed to these
    // instead (the file improviser returns the path to confirm, or none to cancel). Without them,
    // such a dialog or Yes/No box fails the test and a modal window is shown and closed at once.
    using FileImproviser =
        std::function<std::optional<QString>(const desktop::FileDialogComponent&)>;
    using QuestionImproviser = std::function<desktop::MessageAnswer(const QString& text)>;
    void improviseFileDialogs(FileImproviser improviser) {
        fileImproviser_ = std::move(improviser);
    }
    void improviseQuestions(QuestionImproviser improviser) {
        questionImproviser_ = std::move(improviser);
    }
    void improviseModals(ModalScript script) { modalImproviser_ = std::move(script); }

    // --- records ---
    // A copy of the component's settings at each showing, before the answer was applied.
    const std::vector<desktop::FileDialogComponent>& fileDialogs() const { return dialogs_; }
    const std::vector<Message>& messages() const { return messages_; }
    // The last message box; fails the test when there was none.
    Message lastMessage() const;
    // Window titles of the windows run modally, in order.
    const std::vector<QString>& modalRuns() const { return modalRuns_; }
    const std::vector<QUrl>& openedAddresses() const { return addresses_; }
    const std::vector<QString>& writtenPaths() const { return written_; }
    const std::vector<QString>& readPaths() const { return read_; }
    // The buffer the last successful read handed out, while anything still holds it.
    convert::SharedBytes lastReadBytes() const { return lastRead_.lock(); }
    int localSecondsCalls() const { return secondsCalls_; }

    // Whether every queued answer was used.
    bool allAnswersUsed() const;
    // Forgets the records (not the queues).
    void clearRecords();

    // --- Desktop ---
    bool showFileDialog(QWidget* parent, desktop::FileDialogComponent& dialog) override;
    desktop::MessageAnswer showMessage(QWidget* parent, const QString& text, const QString& title,
                                       desktop::MessageIcon icon,
                                       desktop::MessageButtons buttons) override;
    void runModal(QDialog& window) override;
    convert::ReadResult readWholeFile(const QString& path) override;
    convert::WriteStatus writeWholeFile(const QString& path, const ByteBuffer& bytes) override;
    bool fileExists(const QString& path) override;
    int localSeconds() override;
    void openAddress(const QUrl& address) override;
    const QMimeData* clipboardContents() override { return clipboard_.get(); }

  private:
    std::unique_ptr<QMimeData> clipboard_;
    std::deque<std::optional<QString>> fileAnswers_;  // nullopt: cancel
    std::deque<desktop::MessageAnswer> questionAnswers_;
    std::deque<ModalScript> modalScripts_;
    std::optional<convert::WriteStatus> failWrite_;
    std::optional<convert::ReadStatus> failRead_;
    std::weak_ptr<const ByteBuffer> lastRead_;
    int seconds_ = 1;
    FileImproviser fileImproviser_;
    QuestionImproviser questionImproviser_;
    ModalScript modalImproviser_;

    std::vector<desktop::FileDialogComponent> dialogs_;
    std::vector<Message> messages_;
    std::vector<QString> modalRuns_;
    std::vector<QUrl> addresses_;
    std::vector<QString> written_;
    std::vector<QString> read_;
    int secondsCalls_ = 0;
};

}  // namespace icogen::test
