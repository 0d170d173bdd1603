// The file dialog component: invisible itself, it keeps its settings between showings and is
// shown through Desktop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace icogen::desktop {

struct FileDialogComponent {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    QString title;
    QString fileName;  // full path; kept from one showing to the next
    QString filter;    // "description|patterns|description|patterns", e.g. "图标文件|*.ico"
    QString defaultExtension;  // without the dot; added to a typed name that has none
    bool fileMustExist = true;
    bool pathMustExist = true;
    bool askBeforeOverwrite = true;  // the program asks before a saved file replaces another
    bool hideReadOnly = true;
    // Set by a confirmed save dialog: something already lies at fileName, so saving there
    // replaces it.
    bool chosenFileExists = false;

    // The filter as Qt name filters: "图像文件 (*.bmp *.jpg)".
    QStringList qtNameFilters() const;
    // `name` with ".<defaultExtension>" added when its file part has no extension.
    QString withDefaultExtension(const QString& name) const;
};

// Where a confirmed save dialog writes, decided in this one place for the real dialog and the
// tests' double: the typed path with the default extension added when its name has none
// ("out." and ".abc" get it too), and whether something lies there already. `exists` is asked
// once, about that final path only: the name the user typed may not be the file that is written.
struct SavePath {
    QString path;
    bool exists = false;
};
SavePath finalSavePath(const QString& typed, const QString& defaultExtension,
                       const std::function<bool(const QString&)>& exists);

}  // namespace icogen::desktop
