// The grid maths of a stroke: the cell under a pointer position, and the cells of the straight
// line between two cells, clipped to the grid.
#include "ui/editor/stroke_cells.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>

namespace icogen::ui {
namespace {

using Cells = std::vector<QPoint>;

TEST(StrokeCells, CellUnderAPositionRoundsDownOnBothSidesOfTheGrid) {
    struct Case {
        QPoint position;
        int side;
        QPoint cell;
    };
    const Case cases[] = {
        {{0, 0}, 16, {0, 0}},       {{15, 15}, 16, {0, 0}},
        {{16, 16}, 16, {1, 1}},     {{255, 255}, 16, {15, 15}},
        {{256, 0}, 16, {16, 0}},    {{-1, -1}, 16, {-1, -1}},
        {{-16, -17}, 16, {-1, -2}}, {{7, 8}, 32, {0, 1}},
        {{255, -8}, 32, {31, -1}},  {{-9, 264}, 32, {-2, 33}},
        {{100, 100}, 32, {12, 12}}, {{INT_MIN, INT_MAX}, 32, {INT_MIN / 8, INT_MAX / 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellUnder(c.position, c.side), c.cell)
            << c.position.x() << "," << c.position.y() << " side " << c.side;
    }
}

TEST(StrokeCells, LinesWorkedOutByHand) {
    struct Case {
        const char* name;
        QPoint from, to;
        int side;
        Cells cells;
    };
    // clang-format off
    const Case cases[] = {
        {"one cell", {5, 5}, {5, 5}, 16, {{5, 5}}},
        {"ten across, four down", {0, 0}, {10, 4}, 16,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 4}, {10, 4}}},
        {"the same line backwards", {10, 4}, {0, 0}, 16,
         {{10, 4}, {9, 4}, {8, 3}, {7, 3}, {6, 2}, {5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"steep: three across, ten down", {3, 2}, {6, 12}, 32,
         {{3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {6, 11},
          {6, 12}}},
        {"halfway goes to the cell further from the start", {0, 0}, {2, 1}, 16,
         {{0, 0}, {1, 1}, {2, 1}}},
        {"halfway backwards too", {2, 1}, {0, 0}, 16, {{2, 1}, {1, 0}, {0, 0}}},
        {"straight up", {7, 9}, {7, 6}, 16, {{7, 9}, {7, 8}, {7, 7}, {7, 6}}},
        {"leaving on the right", {13, 2}, {18, 2}, 16, {{13, 2}, {14, 2}, {15, 2}}},
        {"coming back from the right", {18, 2}, {12, 0}, 16,
         {{15, 1}, {14, 1}, {13, 0}, {12, 0}}},
        {"across the corner, both ends outside", {-2, 5}, {5, -2}, 16,
         {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {"along the left edge outside", {-1, 0}, {-1, 15}, 16, {}},
        {"above the grid", {-5, -1}, {40, -1}, 32, {}},
        {"far ends, straight across", {-100000000, 8}, {100000000, 8}, 16,
         {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}, {9, 8},
          {10, 8}, {11, 8}, {12, 8}, {13, 8}, {14, 8}, {15, 8}}},
        {"the ends of int, diagonal", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 16,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9},
          {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(cellsOnLine(c.from, c.to, c.side), c.cells) << c.name;
}

// An independent model: the classic incremental line with an error term (no division, no
// skipping ahead), unclipped, then the cells outside the grid dropped.
Cells modelLine(QPoint from, QPoint to, int side) {
    const std::int64_t dx = std::int64_t{to.x()} - from.x();
    const std::int64_t dy = std::int64_t{to.y()} - from.y();
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const bool alongX = adx >= ady;
    const std::int64_t n = alongX ? adx : ady;
    const std::int64_t m = alongX ? ady : adx;
    std::int64_t x = from.x();
    std::int64_t y = from.y();
    std::int64_t error = n;  // 2 * (distance past the last cell boundary) + n, in units of 1 / n
    Cells out;
    for (std::int64_t k = 0; k <= n; ++k) {
        if (x >= 0 && y >= 0 && x < side && y < side)
            out.emplace_back(static_cast<int>(x), static_cast<int>(y));
        error += 2 * m;
        const bool sideStep = error >= 2 * n;
        if (sideStep) error -= 2 * n;
        if (alongX) {
            x += dx < 0 ? -1 : 1;
            if (sideStep) y += dy < 0 ? -1 : 1;
        } else {
            y += dy < 0 ? -1 : 1;
            if (sideStep) x += dx < 0 ? -1 : 1;
        }
    }
    return out;
}

TEST(StrokeCells, EveryLineMatchesTheIncrementalModelAndHasNoGaps) {
    std::mt19937 random(20240611);
    int checked = 0;
    for (const int side : {16, 32}) {
        // Every pair of cells within two cells of the 16 grid; pairs drawn at random for the 32
        // grid, from well outside it on every side.
        std::vector<std::pair<QPoint, QPoint>> pairs;
        if (side == 16) {
            for (int a = 0; a < 20 * 20; ++a)
                for (int b = 0; b < 20 * 20; b += 3)
                    pairs.push_back({{a % 20 - 2, a / 20 - 2}, {b % 20 - 2, b / 20 - 2}});
        } else {
            std::uniform_int_distribution<int> coordinate(-60, 91);
            for (int i = 0; i < 20000; ++i)
                pairs.push_back({{coordinate(random), coordinate(random)},
                                 {coordinate(random), coordinate(random)}});
        }
        for (const auto& [from, to] : pairs) {
            const Cells cells = cellsOnLine(from, to, side);
            ASSERT_EQ(cells, modelLine(from, to, side))
                << from.x() << "," << from.y() << " -> " << to.x() << "," << to.y();
            ++checked;
            if (!inGrid(from, side) || !inGrid(to, side)) continue;
            // Inside the grid: from start to end, one step along the longer axis each time and
            // at most one along the other.
            ASSERT_EQ(cells.front(), from);
            ASSERT_EQ(cells.back(), to);
            const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
            ASSERT_EQ(static_cast<int>(cells.size()), steps + 1);
            for (std::size_t i = 1; i < cells.size(); ++i) {
                const QPoint d = cells[i] - cells[i - 1];
                ASSERT_EQ(std::max(std::abs(d.x()), std::abs(d.y())), 1);
            }
        }
    }
    EXPECT_GT(checked, 70000);
}

}  // namespace
}  // namespace icogen::ui
