// Painting on the grid: the brush a stroke takes, the cells a stroke passes, and each painted
// cell carried into the colour grid, the preview and the working icon.
#include <QRadioButton>

#include "ui/editor/editor_window.h"
#include "ui/editor/stroke_cells.h"
#include "widgets/color_picker.h"

namespace icogen::ui {

void EditorWindow::showColorPicker() {
    if (单选框2->isChecked()) 颜色选择器1->show();
}

void EditorWindow::pickColor(QPoint position) {
    const IconSize size = editSize();
    const int w = icon::side(size);
    const QPoint cell = cellUnder(position, w);
    const ColorGrid& grid = size == IconSize::Size16 ? state_.colorGrid16 : state_.colorGrid32;
    if (!inGrid(cell, w) || !isCompleteGrid(grid, size)) return;

    const ByteBuffer& work = size == IconSize::Size16 ? state_.workIcon16 : state_.workIcon32;
    if (work.size() == icon::oneImageFileSize(size)) {
        const icon::MaskBit bit =
            icon::maskBitAddress(icon::oneImageLayout(size), cell.x(), cell.y());
        if (work[bit.byte] & bit.value) {
            单选框1->setChecked(true);
            return;
        }
    }
    颜色选择器1->setColor(grid.at(w - 1 - cell.y(), cell.x()));
    单选框2->setChecked(true);
    showColorPicker();
}

void EditorWindow::startStroke(QPoint position) {
    // A press without a release in between (the release went elsewhere) ends the earlier stroke.
    if (strokeStep_) endStroke();
    strokeStep_.emplace(StrokeStep{editSize(), snapshot(editSize()), std::nullopt});
    state_.isPainting = true;
    strokeAt_ = position;
    if (单选框1->isChecked()) {
        画板1->setBrush(widgets::BrushStyle::Solid, state_.gridBackColor);
        state_.previewColor = ~state_.labelBackColor;
    } else {
        // The picker's colour counts whether or not the picker is shown.
        画板1->setBrush(widgets::BrushStyle::Solid, 颜色选择器1->color());
        state_.previewColor = 颜色选择器1->color();
    }
    paintCell(position.x(), position.y());
}

void EditorWindow::continueStroke(QPoint position) {
    if (!state_.isPainting) return;
    // The cells between the last position and this one, both ends included: a movement inside one
    // cell repaints that cell. Cells off the grid are left out; the stroke goes on.
    const int side = icon::side(editSize());
    const QPoint from = cellUnder(strokeAt_.value_or(position), side);
    strokeAt_ = position;
    const int pitch = cellPitch(side);
    for (const QPoint cell : cellsOnLine(from, cellUnder(position, side), side))
        paintCell(cell.x() * pitch, cell.y() * pitch);
}

void EditorWindow::endStroke() {
    state_.isPainting = false;
    strokeAt_.reset();
    if (!strokeStep_) return;
    // A new stroke drops the strokes undone before it.
    strokeStep_->after = snapshot(strokeStep_->size);
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(*strokeStep_));
    done_ = steps_.size();
    strokeStep_.reset();
}

EditorWindow::SizeSnapshot EditorWindow::snapshot(IconSize size) const {
    const bool small = size == IconSize::Size16;
    return {small ? state_.colorGrid16 : state_.colorGrid32,
            small ? state_.workIcon16 : state_.workIcon32, (small ? 画板2 : 画板3)->raster()};
}

void EditorWindow::restore(IconSize size, const SizeSnapshot& snapshot) {
    if (editSize() != size) pressSizeLabel(size);
    const bool small = size == IconSize::Size16;
    (small ? state_.colorGrid16 : state_.colorGrid32) = snapshot.grid;
    (small ? state_.workIcon16 : state_.workIcon32) = snapshot.workIcon;
    widgets::BoardRaster preview = snapshot.preview;
    (small ? 画板2 : 画板3)->setRaster(std::move(preview));
    drawGrid(size);
}

void EditorWindow::undo() {
    endStroke();
    if (done_ == 0) return;
    --done_;
    restore(steps_[done_].size, steps_[done_].before);
}

void EditorWindow::redo() {
    endStroke();
    if (done_ == steps_.size()) return;
    restore(steps_[done_].size, *steps_[done_].after);
    ++done_;
}

void EditorWindow::paintCell(int x, int y) {
    // While the button is held the board keeps reporting the pointer outside its drawing area;
    // such positions have no cell.
    if (x < 0 || y < 0 || x >= gridAreaSize || y >= gridAreaSize) return;
    const IconSize size = editSize();
    const bool small = size == IconSize::Size16;
    const int w = icon::side(size);
    const int p = cellPitch(w);
    const int cx = x / p;
    const int cy = y / p;

    画板1->drawRectangle(cx * p, cy * p, cx * p + p + 1, cy * p + p + 1);

    ColorGrid& grid = small ? state_.colorGrid16 : state_.colorGrid32;
    if (isCompleteGrid(grid, size)) grid.at(w - 1 - cy, cx) = 画板1->brushColor();

    (small ? 画板2 : 画板3)->drawPoint(cx, cy, state_.previewColor);
    icon::patchWorkIcon(small ? state_.workIcon16 : state_.workIcon32, size, cx + 1, cy + 1,
                        单选框1->isChecked(), state_.previewColor);
}

}  // namespace icogen::ui
