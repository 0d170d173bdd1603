#include "ui/editor/stroke_cells.h"

#include <algorithm>
#include <cstdint>

namespace icogen::ui {
namespace {

// Division rounding towards minus infinity.
int floorDiv(int value, int divisor) {
    const int q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

}  // namespace

QPoint cellUnder(QPoint position, int side) {
    const int pitch = cellPitch(side);
    return {floorDiv(position.x(), pitch), floorDiv(position.y(), pitch)};
}

bool inGrid(QPoint cell, int side) {
    return cell.x() >= 0 && cell.y() >= 0 && cell.x() < side && cell.y() < side;
}

std::vector<QPoint> cellsOnLine(QPoint from, QPoint to, int side) {
    std::vector<QPoint> cells;
    if (side <= 0) return cells;

    // Step k (0 to n) moves k cells along the longer axis from `from`; on the shorter axis the
    // line has then moved k * m / n cells, rounded to the nearest (a half rounds up). Every
    // difference of two ints fits in 33 bits and k * m below 2^64, so this is exact for all
    // cells.
    const std::int64_t dx = std::int64_t{to.x()} - from.x();
    const std::int64_t dy = std::int64_t{to.y()} - from.y();
    const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t major0 = alongX ? from.x() : from.y();
    const std::int64_t minor0 = alongX ? from.y() : from.x();
    const std::int64_t majorDelta = alongX ? dx : dy;
    const std::int64_t minorDelta = alongX ? dy : dx;
    const std::uint64_t n = static_cast<std::uint64_t>(majorDelta < 0 ? -majorDelta : majorDelta);
    const std::uint64_t m = static_cast<std::uint64_t>(minorDelta < 0 ? -minorDelta : minorDelta);
    const std::int64_t majorStep = majorDelta < 0 ? -1 : 1;
    const std::int64_t minorStep = minorDelta < 0 ? -1 : 1;

    // Only the steps whose longer-axis coordinate lies in the grid can give a cell.
    std::int64_t first = majorStep > 0 ? -major0 : major0 - (side - 1);
    std::int64_t last = majorStep > 0 ? side - 1 - major0 : major0;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(n));

    for (std::int64_t k = first; k <= last; ++k) {
        std::uint64_t offset = 0;
        if (n != 0) {
            const std::uint64_t product = static_cast<std::uint64_t>(k) * m;
            offset = product / n + (2 * (product % n) >= n ? 1 : 0);
        }
        const std::int64_t major = major0 + majorStep * k;
        const std::int64_t minor = minorStep * static_cast<std::int64_t>(offset) + minor0;
        if (minor < 0 || minor >= side) continue;
        const int a = static_cast<int>(major);
        const int b = static_cast<int>(minor);
        cells.push_back(alongX ? QPoint(a, b) : QPoint(b, a));
    }
    return cells;
}

}  // namespace icogen::ui
