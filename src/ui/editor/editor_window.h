// The icon editor: a magnified grid of one icon size at a time on 画板1, both sizes at actual size
// in a framed side panel, a transparent or colour brush, and the buttons that accept or abandon
// the edits. It is opened modally by the main window and works on the program state's colour
// grids and working icons; only 确定 carries the edits back.
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QPoint>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/desktop.h"
#include "icon/icon_format.h"
#include "state/program_state.h"
#include "ui/editor/editor_grid.h"
#include "widgets/drawing_board.h"
#include "widgets/etched_box.h"
#include "widgets/press_label.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace icogen::widgets {
class ColorPicker;
}

namespace icogen::ui {

// The client area of the editor window; the layout needs at least 396 x 264.
inline constexpr QSize editorClientSize{402, 270};

// The background and outline colours of the grid board, as laid out.
inline constexpr Color gridBoardBackColor = 0x00A75450;  // RGB(80, 84, 167)
inline constexpr Color gridPenColor = 0x0080A080;        // RGB(128, 160, 128)
// The label of the size shown in the grid.
inline constexpr Color highlightBackColor = 0x00FF0000;  // RGB(0, 0, 255)
inline constexpr Color highlightTextColor = 0x00FFFFFF;
// The text colour a label gets back when the other size is chosen.
inline constexpr Color plainTextColor = 0x00000000;

// The height of the size labels: 24 pixels, or two lines of a taller font (at most 36, which
// still fits inside the side panel).
int sizeLabelHeight(const QFontMetrics& metrics);

using icon::IconFormat;
using icon::IconSize;

class EditorWindow : public QDialog {
    Q_OBJECT
  public:
    // `format` reads the main window's checked format afresh; 图标画板1 and 图标画板2 are the main
    // window's result boards (16x16 and 32x32) that accepting writes to. The set-up (labels,
    // grid, previews, working icons) runs within the constructor, as soon as every control
    // exists.
    EditorWindow(ProgramState& state, desktop::Desktop& desktop, std::function<IconFormat()> format,
                 widgets::DrawingBoard* 图标画板1, widgets::DrawingBoard* 图标画板2,
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    static QString windowTitleText();

    // Routines and handlers, named after what they do.
    void setUp();
    void drawGrid(IconSize size);
    void buildWorkIcons();
    void pressSizeLabel(IconSize size);
    void showColorPicker();
    // A stroke paints every cell on the straight line between the cells of two successive pointer
    // positions, so it has no gaps however fast the pointer moves. It ends when the button is
    // released, when the pointer moves over the window's own background and when the window
    // closes; every opening starts with no stroke in progress.
    void startStroke(QPoint position);
    void continueStroke(QPoint position);
    void endStroke();
    void paintCell(int x, int y);
    // Ctrl+Z takes back the last stroke, Ctrl+Y (or Ctrl+Shift+Z) makes it again, as many steps
    // as were made since the window opened. Each puts back exactly what the stroke changed: the
    // grid, the colour grid, the preview and the working icon with its mask bits. A stroke on the
    // size not shown shows that size first.
    void undo();
    void redo();
    // Right-clicking a cell takes its colour: the colour brush with the cell's colour, or the
    // transparent brush when the cell's mask bit is set in the working icon.
    void pickColor(QPoint position);
    void acceptEdits();
    void abandonEdits();

    // Controls, named as they are laid out; each also carries its name as objectName.
    widgets::DrawingBoard* 画板1 = nullptr;
    widgets::EtchedBox* 外形框1 = nullptr;
    widgets::DrawingBoard* 画板2 = nullptr;
    widgets::PressLabel* 标签1 = nullptr;
    widgets::EtchedBox* 外形框2 = nullptr;
    widgets::DrawingBoard* 画板3 = nullptr;
    widgets::PressLabel* 标签2 = nullptr;
    QGroupBox* 分组框1 = nullptr;
    QRadioButton* 单选框1 = nullptr;
    QRadioButton* 单选框2 = nullptr;
    widgets::ColorPicker* 颜色选择器1 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QPushButton* 按钮2 = nullptr;

  protected:
    // Moving over the window's own background (not over a control) ends a stroke.
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // However the window closes (Esc, close box, 确定, 取消), a stroke in progress ends with it.
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildLayout();
    void connectHandlers();
    void highlightLabel(IconSize size);
    // The size being edited, from the state record's size code.
    IconSize editSize() const;

    ProgramState& state_;
    desktop::Desktop& desktop_;
    std::function<IconFormat()> format_;
    // The main window's result boards, by the names the main window gives them.
    widgets::DrawingBoard* 图标画板1;
    widgets::DrawingBoard* 图标画板2;
    // The pointer position of the stroke's last press or movement, in 画板1's drawing area.
    std::optional<QPoint> strokeAt_;

    // What a stroke changes on the size it was made on, as it was before or after the stroke.
    // The grid board is redrawn from the colour grid.
    struct SizeSnapshot {
        ColorGrid grid;
        ByteBuffer workIcon;
        widgets::BoardRaster preview;
    };
    struct StrokeStep {
        IconSize size = IconSize::Size16;
        SizeSnapshot before;
        std::optional<SizeSnapshot> after;  // set when the stroke ends
    };
    SizeSnapshot snapshot(IconSize size) const;
    void restore(IconSize size, const SizeSnapshot& snapshot);
    // The strokes made, oldest first; the first `done_` of them are in effect, the rest undone.
    std::vector<StrokeStep> steps_;
    std::size_t done_ = 0;
    // The stroke in progress: its size and what it started from.
    std::optional<StrokeStep> strokeStep_;
};

}  // namespace icogen::ui
