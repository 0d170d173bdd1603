/*
 * Implements Desktop with Qt widgets and the convert file functions. showFileDialog sets up a
 * QFileDialog from the component's settings and passes the chosen name through finalSavePath,
 * which adds the default extension and asks fileExists about the result. Only then does it write
 * fileName and chosenFileExists back and move the process's current folder there. The file methods
 * put paths into the local encoding with localPath before calling convert.
 */
#include "desktop/qt_desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QTime>

namespace icogen::desktop {

bool QtDesktop::showFileDialog(QWidget* parent, FileDialogComponent& dialog) {
    QFileDialog box(parent, dialog.title);
    const bool open = dialog.kind == FileDialogComponent::Kind::Open;
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A save dialog, and an open dialog without fileMustExist, accept names of files that are not
    // there yet.
    box.setFileMode(open && dialog.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    // The dialog would ask about the name as typed, before the default extension is added, so
    // "out." passes its check and out.ico is replaced unasked. It neither asks nor adds the
    // extension: finalSavePath decides the file, and the caller asks about that one.
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = dialog.qtNameFilters();
    // When the filter yields no name filter, Qt's own default filter is kept.
    if (!filters.isEmpty()) box.setNameFilters(filters);

    // Start on the file last chosen: its folder, with its name selected.
    if (!dialog.fileName.isEmpty()) {
        const QFileInfo last(dialog.fileName);
        // A folder that has since gone is not set, but the last name is still preselected.
        if (QFileInfo(last.absolutePath()).isDir()) box.setDirectory(last.absolutePath());
        box.selectFile(last.fileName());
    } else {
        box.setDirectory(QDir::currentPath());
    }

    // Cancelling leaves fileName and chosenFileExists as they were.
    if (box.exec() != QDialog::Accepted) return false;
    const QStringList chosen = box.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;

    const SavePath chosenPath =
        finalSavePath(QFileInfo(chosen.first()).absoluteFilePath(), dialog.defaultExtension,
                      [&](const QString& p) { return !open && fileExists(p); });
    const QFileInfo info(chosenPath.path);
    // These checks look at the final path. With defaultExtension "ico", a typed "out" becomes
    // out.ico, and an open dialog needing an existing file then refuses unless out.ico is a file.
    if (dialog.pathMustExist && !QFileInfo(info.absolutePath()).isDir()) return false;
    if (open && dialog.fileMustExist && !info.isFile()) return false;
    dialog.fileName = chosenPath.path;
    dialog.chosenFileExists = chosenPath.exists;
    // The process's current folder follows the folder the user chose.
    QDir::setCurrent(info.absolutePath());
    return true;
}

MessageAnswer QtDesktop::showMessage(QWidget* parent, const QString& text, const QString& title,
                                     MessageIcon icon, MessageButtons buttons) {
    const bool yesNo = buttons != MessageButtons::Ok;
    const QMessageBox::Icon shown = icon == MessageIcon::Warning    ? QMessageBox::Warning
                                    : icon == MessageIcon::Question ? QMessageBox::Question
                                                                    : QMessageBox::Information;
    QMessageBox box(shown, title, text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (buttons == MessageButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    const int result = box.exec();
    // Ok boxes answer Ok however they were closed; in a Yes/No box anything but Yes, closing
    // included, counts as No.
    if (!yesNo) return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void QtDesktop::runModal(QDialog& window) {
    window.exec();
}

ReadResult QtDesktop::readWholeFile(const QString& path) {
    return convert::readFile(localPath(path));
}

WriteStatus QtDesktop::writeWholeFile(const QString& path, const ByteBuffer& bytes) {
    return convert::writeFileAtomically(localPath(path), bytes);
}

bool QtDesktop::fileExists(const QString& path) {
    return convert::pathExists(localPath(path));
}

int QtDesktop::localSeconds() {
    return QTime::currentTime().second();
}

void QtDesktop::openAddress(const QUrl& address) {
    QDesktopServices::openUrl(address);
}

const QMimeData* QtDesktop::clipboardContents() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Null when Qt has no clipboard to give.
    return clipboard ? clipboard->mimeData() : nullptr;
}

}  // namespace icogen::desktop
