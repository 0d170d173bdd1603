// Everything modal or outside the process goes through Desktop: file dialogs, message boxes,
// running a window modally, whole-file read and write, the clock, opening an address and the
// clipboard's contents.
// QtDesktop shows the real thing; tests use a scripted double.
#pragma once

#include <QFile>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "convert/file_read.h"
#include "convert/file_write.h"
#include "desktop/file_dialog.h"
#include "icon/icon_file.h"

class QWidget;
class QDialog;
class QMimeData;

namespace icogen::desktop {

using convert::ReadResult;
using convert::WriteStatus;

// A path as convert/'s file functions take it, in the local (file system) encoding, and back.
inline std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
inline QString fromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

enum class MessageIcon { Warning, Information, Question };
// YesNoDefaultNo: Enter answers No, for a question whose Yes loses something.
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No };

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Shows the dialog modally. On confirmation, dialog.fileName holds the chosen full path
    // (with the default extension added when the typed name had none) and true is returned; a
    // save dialog then also sets dialog.chosenFileExists (see finalSavePath). The dialog itself
    // never asks before replacing a file: the caller asks, about the final path.
    virtual bool showFileDialog(QWidget* parent, FileDialogComponent& dialog) = 0;

    virtual MessageAnswer showMessage(QWidget* parent, const QString& text, const QString& title,
                                      MessageIcon icon, MessageButtons buttons) = 0;

    // Opens the window modally; returns once it is closed.
    virtual void runModal(QDialog& window) = 0;

    // All of the file's bytes in one shared buffer, or the reason why they could not be read.
    virtual ReadResult readWholeFile(const QString& path) = 0;

    // Writes to a temporary file in the target folder, flushes, reads it back, and renames it
    // over the target, so an existing file is never left half-written.
    virtual WriteStatus writeWholeFile(const QString& path, const ByteBuffer& bytes) = 0;

    // Whether saving to the path would replace something (see pathExists).
    virtual bool fileExists(const QString& path) = 0;

    // Seconds field, 0..59, of the current local time.
    virtual int localSeconds() = 0;

    // Asks the desktop to open the address with its default program; returns at once.
    virtual void openAddress(const QUrl& address) = 0;

    // What the clipboard holds now, or null; owned by the desktop, valid until the clipboard
    // changes.
    virtual const QMimeData* clipboardContents() = 0;
};

// Shows the busy cursor while it lives.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool active_ = false;
};

}  // namespace icogen::desktop
