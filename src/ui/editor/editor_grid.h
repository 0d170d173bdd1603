// The editor's colour grids: built from the pixel rows a conversion left, and whether a format's
// rows are there to edit. No widgets, so it is tested on its own.
#pragma once

#include <cstdint>
#include <span>

#include "icon/icon_format.h"
#include "state/program_state.h"

namespace icogen::ui {

// A colour grid of side x side built from bottom-up pixel rows (3 bytes a pixel, blue, green,
// red). Element [p][c] is column c of row p, p = 0 the bottom row. Rows of the wrong length give
// an empty grid.
ColorGrid colorGridFromPixelRows(std::span<const std::uint8_t> rows, int side);

// Whether every size the format names has complete pixel rows to edit.
bool canEditFormat(const ProgramState& state, icon::IconFormat format);

// Whether a grid is the complete side x side grid of the given size (one the editor built).
bool isCompleteGrid(const ColorGrid& grid, icon::IconSize size);

}  // namespace icogen::ui
