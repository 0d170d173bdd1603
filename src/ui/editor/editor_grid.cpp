/*
 * Turns the pixel rows a conversion left into colour grids, and checks whether the state holds
 * complete rows and grids for the editor.
 */
#include "ui/editor/editor_grid.h"

namespace icogen::ui {

ColorGrid colorGridFromPixelRows(std::span<const std::uint8_t> rows, int side) {
    const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
    // Side 16 needs exactly 16 * 48 = 768 bytes; any other length gives an empty grid.
    if (side <= 0 || rows.size() != rowBytes * static_cast<std::size_t>(side)) return {};
    ColorGrid grid = ColorGrid::square(side);
    for (int p = 0; p < side; ++p) {
        for (int c = 0; c < side; ++c) {
            const std::size_t at = static_cast<std::size_t>(p) * rowBytes + 3 * c;
            // Each pixel is stored blue, green, red, so the bytes are passed to rgb in reverse.
            grid.at(p, c) = rgb(rows[at + 2], rows[at + 1], rows[at]);
        }
    }
    return grid;
}

bool canEditFormat(const ProgramState& state, icon::IconFormat format) {
    using icon::IconSize;
    if (format == icon::IconFormat::None) return false;
    // A dual format must pass both checks.
    if (icon::hasSize(format, IconSize::Size16) && state.pixels16.size() != icon::pixelRows16Size)
        return false;
    if (icon::hasSize(format, IconSize::Size32) && state.pixels32.size() != icon::pixelRows32Size)
        return false;
    return true;
}

bool isCompleteGrid(const ColorGrid& grid, icon::IconSize size) {
    const int s = icon::side(size);
    // The cell count is checked as well, so a grid whose rows and columns match but whose cells do
    // not is not complete.
    return grid.rows == s && grid.columns == s &&
           grid.cells.size() == static_cast<std::size_t>(s) * static_cast<std::size_t>(s);
}

}  // namespace icogen::ui
