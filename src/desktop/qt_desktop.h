// The Desktop of the running program: real dialogs, message boxes, files, clock and shell.
#pragma once

#include "desktop/desktop.h"

namespace icogen::desktop {

class QtDesktop : public Desktop {
  public:
    bool showFileDialog(QWidget* parent, FileDialogComponent& dialog) override;
    MessageAnswer showMessage(QWidget* parent, const QString& text, const QString& title,
                              MessageIcon icon, MessageButtons buttons) override;
    void runModal(QDialog& window) override;
    ReadResult readWholeFile(const QString& path) override;
    WriteStatus writeWholeFile(const QString& path, const ByteBuffer& bytes) override;
    bool fileExists(const QString& path) override;
    int localSeconds() override;
    void openAddress(const QUrl& address) override;
    const QMimeData* clipboardContents() override;
};

}  // namespace icogen::desktop
