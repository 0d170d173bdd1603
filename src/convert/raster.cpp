/*
 * Composites decoded pictures onto an opaque off-screen pixel buffer and reads it back.
 * drawPicture and both drawPictureStretched overloads share one path. A quick off-raster check
 * comes first, then pixelsAt, which gets pixels at the target size by stretching when the size
 * differs. compositePixels then clips to the raster and blends each pixel with over, as AlphaUse
 * says. Every stored pixel has alpha 0xFF, since the constructor, fill and over only write such
 * pixels.
 */
#include "convert/raster.h"

#include <algorithm>

namespace icogen::convert {
namespace {

using picture::AlphaUse;
using picture::Picture;

constexpr std::uint32_t redOfPixel(RasterPixel p) {
    return (p >> 16) & 0xFF;
}
constexpr std::uint32_t greenOfPixel(RasterPixel p) {
    return (p >> 8) & 0xFF;
}
constexpr std::uint32_t blueOfPixel(RasterPixel p) {
    return p & 0xFF;
}
constexpr RasterPixel pixelOf(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Rounds to the nearest value: source 255 over 0 at alpha 128 gives (32640 + 127) / 255 = 128.
std::uint32_t blendChannel(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
    return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

// One source pixel (0xAARRGGBB, straight alpha) over one raster pixel.
RasterPixel over(std::uint32_t src, RasterPixel dst, AlphaUse use) {
    // Opaque drops the source alpha, OverWhite blends onto white whatever the raster holds, and
    // OverBoard blends onto the raster pixel; with OverWhite a fully transparent pixel becomes
    // white.
    const std::uint32_t a = src >> 24;
    switch (use) {
        case AlphaUse::Opaque:
            return 0xFF000000u | (src & 0x00FFFFFFu);
        case AlphaUse::OverWhite:
            dst = 0xFFFFFFFFu;
            break;
        case AlphaUse::OverBoard:
            break;
    }
    if (a == 255) return 0xFF000000u | (src & 0x00FFFFFFu);
    if (a == 0) return dst;
    return pixelOf(blendChannel((src >> 16) & 0xFF, redOfPixel(dst), a),
                   blendChannel((src >> 8) & 0xFF, greenOfPixel(dst), a),
                   blendChannel(src & 0xFF, blueOfPixel(dst), a));
}

// The picture's pixels at w x h: its own pixels when they already have that size, otherwise
// stretched. `storage` keeps a stretched copy alive.
const std::uint32_t* pixelsAt(const Picture& pic, std::uint32_t w, std::uint32_t h,
                              std::vector<std::uint32_t>& storage) {
    // The picture's own pixels are used only when the size matches and the buffer really holds w x
    // h pixels.
    if (pic.pixelWidth == w && pic.pixelHeight == h && pic.pixels.size() >= std::uint64_t{w} * h)
        return pic.pixels.data();
    // An opaque picture's alpha means nothing, but stretching weighs colours by it: make it
    // count as fully opaque first.
    if (pic.alphaUse == AlphaUse::Opaque &&
        std::any_of(pic.pixels.begin(), pic.pixels.end(),
                    [](std::uint32_t p) { return (p >> 24) != 0xFF; })) {
        Picture solid = pic;
        for (std::uint32_t& p : solid.pixels) p |= 0xFF000000u;
        storage = picture::stretchArea(solid, w, h);
    } else {
        storage = picture::stretchArea(pic, w, h);
    }
    // A stretch that yields fewer than w x h pixels makes the caller draw nothing.
    if (storage.size() < std::uint64_t{w} * h) return nullptr;
    return storage.data();
}

std::int64_t clampTo(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::min(std::max(v, lo), hi);
}

}  // namespace

// A fill colour's pixel always has alpha 0xFF.
Raster::Raster(int width, int height, Color fillColor)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              rasterPixelOf(fillColor)) {}

int Raster::width() const {
    return width_;
}
int Raster::height() const {
    return height_;
}

RasterPixel* Raster::line(int y) {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}
const RasterPixel* Raster::line(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

void Raster::fill(Color color) {
    std::fill(pixels_.begin(), pixels_.end(), rasterPixelOf(color));
}

void Raster::drawPicture(const Picture& pic, int x, int y) {
    // drawnSide caps the picture's own size at 2^30 so that it fits the int sizes below.
    drawPictureStretched(pic, x, y, drawnSide(pic.width), drawnSide(pic.height), pic.alphaUse);
}

void Raster::drawPictureStretched(const Picture* pic, int left, int top, int w, int h) {
    if (!pic) return;
    drawPictureStretched(*pic, left, top, w, h, pic->alphaUse);
}

void Raster::drawPictureStretched(const Picture& pic, int left, int top, int w, int h,
                                  AlphaUse use) {
    // The sums are taken in 64 bits so that left + w cannot overflow int.
    if (w <= 0 || h <= 0) return;
    // Nothing of it on the raster: no need to stretch.
    if (std::int64_t{left} + w <= 0 || std::int64_t{top} + h <= 0 || left >= width() ||
        top >= height())
        return;
    std::vector<std::uint32_t> storage;
    const std::uint32_t* px =
        pixelsAt(pic, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), storage);
    if (px) compositePixels(px, w, h, left, top, use);
}

void Raster::compositePixels(const std::uint32_t* px, int w, int h, int left, int top,
                             AlphaUse use) {
    // Clipped to the raster. Source indices subtract left and top, so a picture hanging off the
    // top or left edge starts from its matching inner pixel.
    const std::int64_t x0 = clampTo(left, 0, width());
    const std::int64_t y0 = clampTo(top, 0, height());
    const std::int64_t x1 = clampTo(std::int64_t{left} + w, 0, width());
    const std::int64_t y1 = clampTo(std::int64_t{top} + h, 0, height());
    for (std::int64_t y = y0; y < y1; ++y) {
        RasterPixel* row = line(static_cast<int>(y));
        const std::uint32_t* src = px + static_cast<std::size_t>(y - top) * w;
        for (std::int64_t x = x0; x < x1; ++x) row[x] = over(src[x - left], row[x], use);
    }
}

Color Raster::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return colorOfRasterPixel(line(y)[x]);
}

ByteBuffer Raster::bottomUpRows(int w, int h) const {
    if (w <= 0 || h <= 0 || w > width() || h > height()) return {};
    // Three bytes a pixel and no row padding: a 2 x 2 area gives 12 bytes, the first six taken
    // from row 1.
    ByteBuffer out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    std::uint8_t* dst = out.data();
    for (int y = h - 1; y >= 0; --y) {
        const RasterPixel* src = line(y);
        for (int x = 0; x < w; ++x) {
            *dst++ = static_cast<std::uint8_t>(blueOfPixel(src[x]));
            *dst++ = static_cast<std::uint8_t>(greenOfPixel(src[x]));
            *dst++ = static_cast<std::uint8_t>(redOfPixel(src[x]));
        }
    }
    return out;
}

const RasterPixel* Raster::pixels() const {
    return pixels_.empty() ? nullptr : pixels_.data();
}

int Raster::stride() const {
    return width_;
}

Rect Raster::shrinkToFitPlacement(int rasterWidth, int rasterHeight, std::uint32_t pictureWidth,
                                  std::uint32_t pictureHeight) {
    if (rasterWidth <= 0 || rasterHeight <= 0 || pictureWidth == 0 || pictureHeight == 0) return {};
    const std::uint64_t W = static_cast<std::uint64_t>(rasterWidth);
    const std::uint64_t H = static_cast<std::uint64_t>(rasterHeight);
    std::uint64_t w = pictureWidth, h = pictureHeight;
    // Only a picture larger than the raster in either direction is scaled; a smaller one keeps its
    // size.
    if (w > W || h > H) {
        // Scale by min(W / w, H / h), in integers: compare W * h with H * w.
        if (W * h <= H * w) {  // the width limits
            // Example: a 100 x 50 picture on 32 x 32 gives 1600 <= 3200, so h = 50 * 32 / 100 = 16
            // and w = 32, placed at {0, 8, 32, 16}.
            h = h * W / w;
            w = W;
        } else {
            w = w * H / h;
            h = H;
        }
        // Integer division can round a thin side to 0: 1000 x 1 on 32 x 32 gives h = 0, kept at 1.
        w = std::max<std::uint64_t>(w, 1);
        h = std::max<std::uint64_t>(h, 1);
    }
    // Centring floors odd remainders, so a leftover pixel goes to the right or below.
    const auto x =
        static_cast<int>((static_cast<std::int64_t>(W) - static_cast<std::int64_t>(w)) / 2);
    const auto y =
        static_cast<int>((static_cast<std::int64_t>(H) - static_cast<std::int64_t>(h)) / 2);
    return Rect{x, y, static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace icogen::convert
