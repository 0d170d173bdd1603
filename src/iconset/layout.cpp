#include "iconset/layout.h"

#include <algorithm>
#include <cmath>

namespace icogen::iconset {
namespace {

using convert::DrawnPixels;
using picture::PixelRegion;

// The square of the picture (declared units) that a side x side image shows when `scale` image
// pixels stand for one unit and the point (cx, cy) lands in the image's centre.
PixelRegion viewAround(double cx, double cy, double scale, std::uint32_t side) {
    const double extent = side / scale;
    return {cx - extent / 2, cy - extent / 2, extent, extent};
}

// The content box `box` fitted (aspect kept) into the centred square of `body` pixels.
PixelRegion fitBox(const PixelRegion& box, double body, std::uint32_t side) {
    const double scale = body / std::max(box.width, box.height);
    return viewAround(box.x + box.width / 2, box.y + box.height / 2, scale, side);
}

// The whole picture covering the square, its centre in the middle.
PixelRegion coverWhole(const convert::PictureShape& shape, std::uint32_t side) {
    const double scale = side / std::min(shape.width, shape.height);
    return viewAround(shape.width / 2, shape.height / 2, scale, side);
}

// The content, centred, as large as keeps every visible pixel within `radius` pixels of the
// centre.
PixelRegion withinCircle(const convert::PictureShape& shape, double radius, std::uint32_t side) {
    const PixelRegion& box = shape.visible;
    const double scale = radius / shape.reach;
    return viewAround(box.x + box.width / 2, box.y + box.height / 2, scale, side);
}

// Every pixel over the opaque colour 0xRRGGBB: alpha 255 everywhere.
void overBackground(std::vector<std::uint32_t>& pixels, std::uint32_t background) {
    const std::uint32_t br = (background >> 16) & 0xFF, bg = (background >> 8) & 0xFF,
                        bb = background & 0xFF;
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = p >> 24;
        auto mix = [a](std::uint32_t c, std::uint32_t under) {
            return (c * a + under * (255 - a) + 127) / 255;
        };
        p = 0xFF000000u | mix((p >> 16) & 0xFF, br) << 16 | mix((p >> 8) & 0xFF, bg) << 8 |
            mix(p & 0xFF, bb);
    }
}

// Cuts the image to the disc that fills it: each pixel keeps the part of its alpha the disc
// covers (4 x 4 samples a pixel on the edge).
void cutToDisc(std::vector<std::uint32_t>& pixels, std::uint32_t side) {
    const double r = side / 2.0;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const double d = std::sqrt(dx * dx + dy * dy);
            std::uint32_t& p = pixels[std::size_t{y} * side + x];
            if (d <= r - 0.71) continue;  // the whole pixel lies inside
            if (d >= r + 0.71) {
                p = 0;
                continue;
            }
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4 - r, py = y + (sy + 0.5) / 4 - r;
                    inside += px * px + py * py <= r * r;
                }
            const std::uint32_t a = ((p >> 24) * inside + 8) / 16;
            p = a == 0 ? 0 : (a << 24 | (p & 0xFFFFFF));
        }
    }
}

}  // namespace

DrawnPixels drawLayout(convert::PictureSource& source, Layout layout, std::uint32_t side,
                       const Look& look) {
    if (layout == Layout::Plain) return source.imageFor(side);
    const auto measured = source.shape();
    if (!measured) return {{}, measured.failure, measured.detail};
    convert::PictureShape shape = *measured;
    // Nothing visible: the whole picture stands for its content.
    if (!(shape.visible.width > 0 && shape.visible.height > 0) || !(shape.reach > 0)) {
        shape.visible = {0, 0, shape.width, shape.height};
        shape.reach = std::hypot(shape.width, shape.height) / 2;
    }
    const double padding = std::min<std::uint32_t>(look.paddingPercent, 40) / 100.0;

    PixelRegion view;
    switch (layout) {
        case Layout::Plain:
            break;
        case Layout::AppleGrid:
            view = fitBox(shape.visible, kAppleGridBody * side, side);
            break;
        case Layout::OpaqueTile:
            view = shape.opaque ? coverWhole(shape, side)
                                : fitBox(shape.visible, (1 - 2 * padding) * side, side);
            break;
        case Layout::Maskable:
        case Layout::AndroidRound:
            view = shape.opaque ? coverWhole(shape, side)
                                : withinCircle(shape, kMaskableRadius * side, side);
            break;
        case Layout::AndroidForeground:
            view = shape.opaque ? coverWhole(shape, side)
                                : withinCircle(shape, kAndroidForegroundRadius * side, side);
            break;
    }
    DrawnPixels drawn = source.drawRegion(view, side, side);
    if (drawn.pixels.empty()) return drawn;
    if (layout == Layout::OpaqueTile || layout == Layout::Maskable ||
        layout == Layout::AndroidRound)
        overBackground(drawn.pixels, look.background);
    if (layout == Layout::AndroidRound) cutToDisc(drawn.pixels, side);
    return drawn;
}

}  // namespace icogen::iconset
