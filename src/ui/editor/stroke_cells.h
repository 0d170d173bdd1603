// The grid maths of a stroke: which cell lies under a pointer position of the grid board, and
// which cells a straight stroke passes between two cells. No widgets, so it is tested on its own.
#pragma once

#include <QPoint>
#include <vector>

namespace icogen::ui {

// The grid board's drawing area is 256 x 256 pixels, covered exactly by side x side cells.
inline constexpr int gridAreaSize = 256;

// Cell pitch in pixels of a grid with `side` cells a row: 16 for 16, 8 for 32.
constexpr int cellPitch(int side) {
    return gridAreaSize / side;
}

// The cell (column, row from the top) under a position of the drawing area, for a grid of `side`
// cells a row. Positions outside the area give cells outside 0..side - 1 on the same side of the
// grid (the division rounds down, so -1 is in cell -1, not in cell 0).
QPoint cellUnder(QPoint position, int side);

// Whether a cell lies in the grid of `side` cells a row.
bool inGrid(QPoint cell, int side);

// The cells of the straight line from cell `from` to cell `to`, in order, without gaps: each cell
// is one step from the last along the longer axis and at most one along the other (8-connected).
// On the other axis each cell is the one nearest to the ideal line; exactly halfway, the one
// further from `from`. The line is clipped to the grid of `side` cells a row: cells outside it are
// left out, and the work done never depends on how far outside the ends lie.
std::vector<QPoint> cellsOnLine(QPoint from, QPoint to, int side);

}  // namespace icogen::ui
