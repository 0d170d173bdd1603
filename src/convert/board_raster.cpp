/*
 * Keeps a board-sized raster of opaque 0xFFRRGGBB pixels, filled with a background colour and an
 * optional background picture and then drawn over with rectangles, points and pictures. The
 * background picture's bytes are shared; decode turns them into picture_ and rebuild lays it out
 * by the mode. Each setter that changes the background calls rebuild, which wipes whatever was
 * drawn since. Pictures reach the raster through composite, which stretches them with pixelsAt,
 * then compositePixels clips them to the board and blends each pixel by its AlphaUse. snapshot
 * writes the raster out as a bottom-up 24-bit BMP file.
 */
#include "convert/board_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "icon/byte_writer.h"

namespace icogen::convert {
namespace {

using picture::AlphaUse;
using picture::Picture;

// Color is 0x00BBGGRR; the raster holds 0xFFRRGGBB.
constexpr RasterPixel toPixel(Color c) {
    // Moves each channel to its raster place and forces alpha to 255: red 0x12, green 0x34, blue
    // 0x56 give 0xFF123456.
    return 0xFF000000u | static_cast<RasterPixel>(redOf(c)) << 16 |
           static_cast<RasterPixel>(greenOf(c)) << 8 | static_cast<RasterPixel>(blueOf(c));
}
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
constexpr Color fromPixel(RasterPixel p) {
    return rgb(static_cast<int>(redOfPixel(p)), static_cast<int>(greenOfPixel(p)),
               static_cast<int>(blueOfPixel(p)));
}

std::uint32_t blendChannel(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
    // Weighted average rounded to nearest: source 255 over 0 at alpha 128 gives (32640 + 127) /
    // 255 = 128.
    return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

// One source pixel (0xAARRGGBB, straight alpha) over one board pixel.
RasterPixel over(std::uint32_t src, RasterPixel dst, AlphaUse use) {
    // Opaque ignores the source alpha entirely. OverWhite blends over white instead of the board
    // pixel, so what lies beneath never shows.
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
    // Full and zero alpha skip the arithmetic; zero keeps the destination, which is white under
    // OverWhite.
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
    // The picture's own pixels are used only when its pixel size matches and the buffer holds w *
    // h of them.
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
    // When stretching yields fewer than w * h pixels, the null result makes every caller draw
    // nothing.
    if (storage.size() < std::uint64_t{w} * h) return nullptr;
    return storage.data();
}

std::int64_t clampTo(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::min(std::max(v, lo), hi);
}

}  // namespace

// A non-positive width or height makes both zero, leaving pixels_ empty so that drawing and
// rebuilding do nothing.
BoardRaster::BoardRaster(int width, int height, Color background)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      background_(background) {
    rebuild();
}

int BoardRaster::width() const {
    return width_;
}
int BoardRaster::height() const {
    return height_;
}

RasterPixel* BoardRaster::line(int y) {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}
const RasterPixel* BoardRaster::line(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

void BoardRaster::setBackgroundColor(Color color) {
    // An unchanged colour returns early, so what was drawn is kept; any real change repaints the
    // background.
    if (color == background_) return;
    background_ = color;
    rebuild();
}

Color BoardRaster::backgroundColor() const {
    return background_;
}

void BoardRaster::shareBackgroundPicture(SharedBytes bytes) {
    // An empty buffer counts as no picture.
    if (bytes && bytes->empty()) bytes.reset();
    pictureBytes_ = std::move(bytes);
    decode();
    rebuild();
}

void BoardRaster::setBackgroundPicture(const ByteBuffer& bytes) {
    shareBackgroundPicture(shareCopy(bytes));
}

const ByteBuffer& BoardRaster::backgroundPicture() const {
    return bytesOf(pictureBytes_);
}

const SharedBytes& BoardRaster::sharedBackgroundPicture() const {
    return pictureBytes_;
}

void BoardRaster::setBackgroundMode(BackgroundMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The decoded size depends on the mode; what shows changes with it.
    if (pictureBytes_) {
        // With no picture bytes the mode only changes what a later picture will do.
        decode();
        rebuild();
    }
}

BackgroundMode BoardRaster::backgroundMode() const {
    return mode_;
}

bool BoardRaster::backgroundDecoded() const {
    return decoded_;
}

void BoardRaster::setPen(PenStyle style, int width, Color color) {
    penStyle_ = style;
    // Pen widths below 1 are raised to 1.
    penWidth_ = std::max(width, 1);
    penColor_ = color;
}

void BoardRaster::setBrush(BrushStyle style, Color color) {
    brushStyle_ = style;
    brushColor_ = color;
}

Color BoardRaster::brushColor() const {
    return brushColor_;
}

void BoardRaster::clear() {
    // Clearing restores the background colour and picture, not an empty board.
    rebuild();
}

void BoardRaster::decode() {
    picture_.reset();
    // decoded_ stays true when there are no bytes; it becomes false only when decoding fails.
    decoded_ = true;
    if (!pictureBytes_) return;
    picture::DecodeOptions options;
    // The centred mode never shows a picture larger than the board: a reduced decode will do,
    // and only that is kept.
    if (mode_ == BackgroundMode::CentredShrink)
        options.sizeHint = static_cast<std::uint32_t>(std::max({width(), height(), 1}));
    picture::DecodeResult result;
    try {
        result = picture::decodePicture(*pictureBytes_, options);
    } catch (const std::bad_alloc&) {
        // Boards decode while they repaint, where nothing may be thrown: a picture too large
        // for memory shows as one that does not decode.
    } catch (const std::length_error&) {
    }
    // When the result tests false, after a failure or a caught exception, picture_ stays empty and
    // decoded_ is false.
    if (!result) {
        decoded_ = false;
        return;
    }
    picture_ = std::move(result.picture);
}

void BoardRaster::rebuild() {
    if (pixels_.empty()) return;
    std::fill(pixels_.begin(), pixels_.end(), toPixel(background_));
    if (!picture_) return;
    const Picture& pic = *picture_;
    // A transparent PNG shows over the background colour here, like any other picture with
    // transparency.
    const AlphaUse use = pic.alphaUse == AlphaUse::OverWhite ? AlphaUse::OverBoard : pic.alphaUse;
    switch (mode_) {
        case BackgroundMode::TopLeft:
            // Sizes are capped at 1 << 30 so they fit an int.
            composite(pic, 0, 0, static_cast<int>(std::min<std::uint32_t>(pic.width, 1u << 30)),
                      static_cast<int>(std::min<std::uint32_t>(pic.height, 1u << 30)), use);
            break;
        case BackgroundMode::Tiled: {
            const auto w = static_cast<int>(std::min<std::uint32_t>(pic.width, 1u << 30));
            const auto h = static_cast<int>(std::min<std::uint32_t>(pic.height, 1u << 30));
            if (w <= 0 || h <= 0) break;
            // Stretch (when reduced) once, then repeat.
            std::vector<std::uint32_t> storage;
            // A reduced decode has fewer pixels than its width and height, so pixelsAt stretches
            // it back once and every tile reuses the result.
            const std::uint32_t* px = pixelsAt(pic, static_cast<std::uint32_t>(w),
                                               static_cast<std::uint32_t>(h), storage);
            if (!px) break;
            // Tiles start at the top-left corner; those crossing the right or bottom edge are
            // clipped by compositePixels.
            for (int ty = 0; ty < height(); ty += h)
                for (int tx = 0; tx < width(); tx += w) compositePixels(px, w, h, tx, ty, use);
            break;
        }
        case BackgroundMode::CentredShrink: {
            const Rect place = shrinkToFitPlacement(width(), height(), pic.width, pic.height);
            composite(pic, place.x, place.y, place.width, place.height, use);
            break;
        }
    }
}

void BoardRaster::composite(const Picture& pic, int left, int top, int w, int h, AlphaUse use) {
    if (w <= 0 || h <= 0) return;
    // Nothing of it on the board: no need to stretch.
    if (std::int64_t{left} + w <= 0 || std::int64_t{top} + h <= 0 || left >= width() ||
        top >= height())
        return;
    std::vector<std::uint32_t> storage;
    const std::uint32_t* px =
        pixelsAt(pic, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), storage);
    if (px) compositePixels(px, w, h, left, top, use);
}

void BoardRaster::compositePixels(const std::uint32_t* px, int w, int h, int left, int top,
                                  AlphaUse use) {
    // The drawn area is clipped to the board while the source index stays offset by left and top:
    // with left = -3, x0 is 0 and the first pixel drawn is source column 3.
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

void BoardRaster::drawRectangle(int left, int top, int right, int bottom) {
    if (pixels_.empty()) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Right and bottom are exclusive, so a zero-width or zero-height rectangle draws nothing.
    if (left == right || top == bottom) return;

    const std::int64_t l = left, t = top, r = right, b = bottom;  // r, b exclusive
    const std::int64_t pw = penWidth_;
    const std::int64_t W = width(), H = height();

    // The inside, strictly within the outline.
    if (brushStyle_ == BrushStyle::Solid) {
        const RasterPixel fill = toPixel(brushColor_);
        // The fill is inset by the pen width on every side; when the pen covers the whole
        // rectangle, x0 >= x1 or y0 >= y1 and nothing is filled.
        const std::int64_t x0 = clampTo(l + pw, 0, W), x1 = clampTo(r - pw, 0, W);
        const std::int64_t y0 = clampTo(t + pw, 0, H), y1 = clampTo(b - pw, 0, H);
        for (std::int64_t y = y0; y < y1; ++y) {
            RasterPixel* row = line(static_cast<int>(y));
            std::fill(row + x0, row + x1, fill);
        }
    }

    // The outline: the outermost pen-width columns and rows. A dotted pen (one pixel wide) sets
    // only the pixels whose x + y is even and leaves the gaps as they were.
    const RasterPixel pen = toPixel(penColor_);
    // Only a one-pixel dotted pen draws dots; a wider dotted pen draws solid.
    const bool dotted = penStyle_ == PenStyle::Dotted && penWidth_ == 1;
    const std::int64_t x0 = clampTo(l, 0, W), x1 = clampTo(r, 0, W);
    const std::int64_t y0 = clampTo(t, 0, H), y1 = clampTo(b, 0, H);
    for (std::int64_t y = y0; y < y1; ++y) {
        RasterPixel* row = line(static_cast<int>(y));
        // A 10 x 10 rectangle at 0,0 with pen width 2 fills rows 0, 1, 8 and 9 whole and only
        // columns 0, 1, 8 and 9 on the other rows.
        const bool edgeRow = y < t + pw || y >= b - pw;
        auto plot = [&](std::int64_t x) {
            // Dots follow board coordinates, so the pattern does not depend on where the rectangle
            // starts.
            if (!dotted || ((x + y) & 1) == 0) row[x] = pen;
        };
        if (edgeRow) {
            for (std::int64_t x = x0; x < x1; ++x) plot(x);
        } else {
            for (std::int64_t x = std::max(x0, l); x < std::min(x1, l + pw); ++x) plot(x);
            for (std::int64_t x = std::max(x0, r - pw); x < x1; ++x) plot(x);
        }
    }
}

void BoardRaster::drawPoint(int x, int y, Color color) {
    // Points off the board are ignored.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    line(y)[x] = toPixel(color);
}

void BoardRaster::drawPicture(const Picture& pic, int x, int y) {
    composite(pic, x, y, static_cast<int>(std::min<std::uint32_t>(pic.width, 1u << 30)),
              static_cast<int>(std::min<std::uint32_t>(pic.height, 1u << 30)), pic.alphaUse);
}

void BoardRaster::drawPictureStretched(const Picture* pic, int left, int top, int w, int h) {
    if (!pic) return;
    composite(*pic, left, top, w, h, pic->alphaUse);
}

Color BoardRaster::pixel(int x, int y) const {
    // Off the board the colour is 0.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return fromPixel(line(y)[x]);
}

ByteBuffer BoardRaster::snapshot() const {
    const std::uint32_t w = static_cast<std::uint32_t>(width());
    const std::uint32_t h = static_cast<std::uint32_t>(height());
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = stride * h;
    // 54 is the 14-byte file header plus the 40-byte info header.
    const std::uint32_t fileSize = 54 + pixelBytes;
    ByteBuffer out;
    out.reserve(fileSize);
    icon::ByteWriter header(out);
    header.u8('B');
    header.u8('M');
    header.u32(fileSize);
    header.u32(0);  // reserved
    header.u32(54);
    header.u32(40);  // BITMAPINFOHEADER
    header.u32(w);
    header.u32(h);  // positive: rows bottom-up
    header.u16(1);
    header.u16(24);
    header.u32(0);  // BI_RGB
    header.u32(pixelBytes);
    header.zeros(16);  // resolution and palette counts
    // Resizing zero-fills the pixel area, so the row padding is already zero.
    out.resize(fileSize, 0);
    for (std::uint32_t row = 0; row < h; ++row) {
        // With a positive height the file stores rows bottom-up, so its first row is the board's
        // last.
        const RasterPixel* src = line(static_cast<int>(h - 1 - row));
        std::uint8_t* dst = out.data() + 54 + std::size_t{row} * stride;
        for (std::uint32_t x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<std::uint8_t>(blueOfPixel(src[x]));
            dst[3 * x + 1] = static_cast<std::uint8_t>(greenOfPixel(src[x]));
            dst[3 * x + 2] = static_cast<std::uint8_t>(redOfPixel(src[x]));
        }
    }
    return out;
}

const RasterPixel* BoardRaster::pixels() const {
    // An empty board gives null rather than the data of an empty vector.
    return pixels_.empty() ? nullptr : pixels_.data();
}

int BoardRaster::stride() const {
    // The stride is counted in pixels and equals the width, since rows are not padded.
    return width_;
}

Rect BoardRaster::shrinkToFitPlacement(int boardWidth, int boardHeight, std::uint32_t pictureWidth,
                                       std::uint32_t pictureHeight) {
    // A degenerate board or picture gives an empty Rect.
    if (boardWidth <= 0 || boardHeight <= 0 || pictureWidth == 0 || pictureHeight == 0) return {};
    const std::uint64_t W = static_cast<std::uint64_t>(boardWidth);
    const std::uint64_t H = static_cast<std::uint64_t>(boardHeight);
    std::uint64_t w = pictureWidth, h = pictureHeight;
    // Pictures are only shrunk, never enlarged; one that fits keeps its size and is centred.
    if (w > W || h > H) {
        // Scale by min(W / w, H / h), in integers: compare W * h with H * w.
        if (W * h <= H * w) {  // the width limits
            h = h * W / w;
            w = W;
        } else {
            w = w * H / h;
            h = H;
        }
        // Truncation can reach zero on a very thin picture; each side is kept at least 1 pixel.
        w = std::max<std::uint64_t>(w, 1);
        h = std::max<std::uint64_t>(h, 1);
    }
    const auto x =
        static_cast<int>((static_cast<std::int64_t>(W) - static_cast<std::int64_t>(w)) / 2);
    const auto y =
        static_cast<int>((static_cast<std::int64_t>(H) - static_cast<std::int64_t>(h)) / 2);
    return Rect{x, y, static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace icogen::convert
