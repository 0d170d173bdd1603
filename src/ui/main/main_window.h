// The main window: two preview boards for the chosen picture, two result boards showing the icon
// at actual size, the choice of icon format and five push buttons.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "convert/icon_conversion.h"
#include "desktop/desktop.h"
#include "desktop/file_dialog.h"
#include "icon/icon_format.h"
#include "state/program_state.h"
#include "widgets/drawing_board.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace icogen::ui {

using icon::IconFormat;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    // `endProgram` ends the process at once (release the state, exit code 0); `退出` calls it.
    MainWindow(ProgramState& state, desktop::Desktop& desktop, std::function<void()> endProgram,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString windowTitleText();

    // The format named by the first checked radio button, read afresh.
    IconFormat checkedFormat() const;

    // Handlers, connected in one place.
    void selectPicture();
    // What choosing the file in 选择图片's dialog and confirming does, without the dialog: for
    // a dropped or pasted file. The file becomes the dialog's remembered name.
    void loadPicture(const QString& path);
    // The same for picture bytes that come from no file (a pasted image); the remembered name
    // stays.
    void loadPictureBytes(ByteBuffer bytes);
    // Ctrl+V: a copied local file, else image data as a PNG picture; nothing else does anything.
    void paste();
    // Called by selectPicture, which catches what a failed allocation throws.
    void runConversion();
    void edit();
    void save();
    void clear();
    void leave();
    void promoteOnClose();

    // The promotional page, shipped with the program.
    static QUrl promotionAddress();

    // For tests only, unset in the program: called at each step of a conversion that can run out
    // of memory ("decoded", "16x16 drawn", "32x32 drawn"), before anything has been changed, so
    // that a test can throw there what a failed allocation throws.
    std::function<void(std::string_view step)> conversionStepForTesting;

    // Controls, named as they are laid out; each also carries its name as objectName.
    QGroupBox* 分组框2 = nullptr;
    widgets::DrawingBoard* 位图画板1 = nullptr;
    widgets::DrawingBoard* 位图画板2 = nullptr;
    QGroupBox* 分组框3 = nullptr;
    widgets::DrawingBoard* 图标画板1 = nullptr;
    QLabel* 标签1 = nullptr;
    widgets::DrawingBoard* 图标画板2 = nullptr;
    QLabel* 标签2 = nullptr;
    QGroupBox* 分组框1 = nullptr;
    QRadioButton* 单选框1 = nullptr;
    QRadioButton* 单选框2 = nullptr;
    QRadioButton* 单选框3 = nullptr;
    QPushButton* 选择图片 = nullptr;
    QPushButton* 编辑 = nullptr;
    QPushButton* 保存 = nullptr;
    QPushButton* 清除 = nullptr;
    QPushButton* 退出 = nullptr;
    desktop::FileDialogComponent 通用对话框1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A picture file dragged from a file manager: local files only; the first of several.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildLayout();
    void connectHandlers();
    void created();
    void warn(const QString& text);
    // The picture read (none: the dialog was cancelled, the loaded picture is converted again)
    // goes to the previews and is converted into the checked format, which is not None.
    void takePicture(std::optional<convert::ReadResult> read);
    void conversionStep(std::string_view step);
    // Draws the decoded picture into the format's result boards and takes the icon made of them.
    void convertPicture(const picture::Picture& picture, IconFormat format);

    ProgramState& state_;
    desktop::Desktop& desktop_;
    std::function<void()> endProgram_;
};

}  // namespace icogen::ui
