// Opening the editor: which sizes it shows, the grid of the size being edited, the size labels
// that switch between the sizes, and the working icons the previews show.
#include "convert/icon_conversion.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/stroke_cells.h"
#include "widgets/ui_helpers.h"

namespace icogen::ui {

void EditorWindow::setUp() {
    // A stroke left over from anything before this window never paints in it.
    endStroke();
    // The layout's colours, read before anything is recoloured.
    state_.labelBackColor = widgets::backColorOf(*标签1);
    state_.gridBackColor = 画板1->backgroundColor();

    const IconFormat format = format_();
    const IconSize size = icon::firstSize(format);
    drawGrid(size);
    highlightLabel(size);
    state_.editSize = icon::sizeCode(size);

    if (format == IconFormat::Size16) {
        画板3->hide();
        标签2->hide();
    } else if (format == IconFormat::Size32) {
        画板2->hide();
        标签1->hide();
    }
    buildWorkIcons();
}

IconSize EditorWindow::editSize() const {
    return icon::sizeOfCode(state_.editSize);
}

void EditorWindow::highlightLabel(IconSize size) {
    widgets::setColors(size == IconSize::Size16 ? *标签1 : *标签2, highlightBackColor,
                       highlightTextColor);
}

void EditorWindow::drawGrid(IconSize size) {
    const int s = icon::side(size);
    const int d = cellPitch(s);
    const ColorGrid& grid = size == IconSize::Size16 ? state_.colorGrid16 : state_.colorGrid32;
    if (!isCompleteGrid(grid, size)) return;  // never built: there is nothing to show
    // The top screen row shows element row S - 1, the top row of the image. Neighbouring
    // rectangles share their outline; later cells are drawn over earlier ones there.
    for (int g = 0; g < s; ++g) {
        for (int c = 0; c < s; ++c) {
            画板1->setBrush(widgets::BrushStyle::Solid, grid.at(s - 1 - g, c));
            画板1->drawRectangle(d * c, d * g, d * c + d + 1, d * g + d + 1);
        }
    }
}

void EditorWindow::buildWorkIcons() {
    const IconFormat format = format_();
    if (icon::hasSize(format, IconSize::Size16)) {
        state_.workIcon16 = icon::fillTemplate16(state_.pixels16);
        // The 16x16 preview draws the icon as a picture; the 32x32 one keeps it as its
        // background. A 16x16 icon decodes the same with or without the conversion's size hint.
        if (const auto decoded = convert::decodeForConversion(state_.workIcon16))
            画板2->drawPicture(*decoded.picture, 0, 0);
    }
    if (icon::hasSize(format, IconSize::Size32)) {
        state_.workIcon32 = icon::fillTemplate32(state_.pixels32);
        画板3->setBackgroundPicture(state_.workIcon32);
    }
}

void EditorWindow::pressSizeLabel(IconSize size) {
    widgets::PressLabel* pressed = size == IconSize::Size16 ? 标签1 : 标签2;
    widgets::PressLabel* other = size == IconSize::Size16 ? 标签2 : 标签1;
    widgets::setColors(*pressed, highlightBackColor, highlightTextColor);
    widgets::setColors(*other, state_.labelBackColor, plainTextColor);
    if (format_() == IconFormat::Dual) 画板1->clear();
    drawGrid(size);
    state_.editSize = icon::sizeCode(size);
}

}  // namespace icogen::ui
