#include "board/board_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "icon/byte_writer.h"

namespace icogen::board {
namespace {

using convert::drawnSide;
using convert::rasterPixelOf;
using picture::AlphaUse;
using picture::Picture;

std::int64_t clampTo(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::min(std::max(v, lo), hi);
}

}  // namespace

BoardRaster::BoardRaster(int width, int height, Color background)
    : Raster(width, height, background), background_(background) {
    rebuild();
}

void BoardRaster::setBackgroundColor(Color color) {
    if (color == background_) return;
    background_ = color;
    rebuild();
}

Color BoardRaster::backgroundColor() const {
    return background_;
}

void BoardRaster::shareBackgroundPicture(SharedBytes bytes) {
    if (bytes && bytes->empty()) bytes.reset();
    pictureBytes_ = std::move(bytes);
    decode();
    rebuild();
}

void BoardRaster::setBackgroundPicture(const ByteBuffer& bytes) {
    shareBackgroundPicture(convert::shareCopy(bytes));
}

const ByteBuffer& BoardRaster::backgroundPicture() const {
    return convert::bytesOf(pictureBytes_);
}

const SharedBytes& BoardRaster::sharedBackgroundPicture() const {
    return pictureBytes_;
}

void BoardRaster::setBackgroundMode(BackgroundMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The decoded size depends on the mode; what shows changes with it.
    if (pictureBytes_) {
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
    rebuild();
}

void BoardRaster::decode() {
    picture_.reset();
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
    if (!result) {
        decoded_ = false;
        return;
    }
    picture_ = std::move(result.picture);
}

void BoardRaster::rebuild() {
    if (!pixels()) return;
    fill(background_);
    if (!picture_) return;
    const Picture& pic = *picture_;
    // A transparent PNG shows over the background colour here, like any other picture with
    // transparency.
    const AlphaUse use = pic.alphaUse == AlphaUse::OverWhite ? AlphaUse::OverBoard : pic.alphaUse;
    const int w = drawnSide(pic.width), h = drawnSide(pic.height);
    switch (mode_) {
        case BackgroundMode::TopLeft:
            drawPictureStretched(pic, 0, 0, w, h, use);
            break;
        case BackgroundMode::Tiled:
            if (w <= 0 || h <= 0) break;
            for (int ty = 0; ty < height(); ty += h)
                for (int tx = 0; tx < width(); tx += w)
                    drawPictureStretched(pic, tx, ty, w, h, use);
            break;
        case BackgroundMode::CentredShrink: {
            const Rect place = shrinkToFitPlacement(width(), height(), pic.width, pic.height);
            drawPictureStretched(pic, place.x, place.y, place.width, place.height, use);
            break;
        }
    }
}

void BoardRaster::drawRectangle(int left, int top, int right, int bottom) {
    if (!pixels()) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left == right || top == bottom) return;

    const std::int64_t l = left, t = top, r = right, b = bottom;  // r, b exclusive
    const std::int64_t pw = penWidth_;
    const std::int64_t W = width(), H = height();

    // The inside, strictly within the outline.
    if (brushStyle_ == BrushStyle::Solid) {
        const RasterPixel fill = rasterPixelOf(brushColor_);
        const std::int64_t x0 = clampTo(l + pw, 0, W), x1 = clampTo(r - pw, 0, W);
        const std::int64_t y0 = clampTo(t + pw, 0, H), y1 = clampTo(b - pw, 0, H);
        for (std::int64_t y = y0; y < y1; ++y) {
            RasterPixel* row = line(static_cast<int>(y));
            std::fill(row + x0, row + x1, fill);
        }
    }

    // The outline: the outermost pen-width columns and rows. A dotted pen (one pixel wide) sets
    // only the pixels whose x + y is even and leaves the gaps as they were.
    const RasterPixel pen = rasterPixelOf(penColor_);
    const bool dotted = penStyle_ == PenStyle::Dotted && penWidth_ == 1;
    const std::int64_t x0 = clampTo(l, 0, W), x1 = clampTo(r, 0, W);
    const std::int64_t y0 = clampTo(t, 0, H), y1 = clampTo(b, 0, H);
    for (std::int64_t y = y0; y < y1; ++y) {
        RasterPixel* row = line(static_cast<int>(y));
        const bool edgeRow = y < t + pw || y >= b - pw;
        auto plot = [&](std::int64_t x) {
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
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    line(y)[x] = rasterPixelOf(color);
}

ByteBuffer BoardRaster::snapshot() const {
    const std::uint32_t w = static_cast<std::uint32_t>(width());
    const std::uint32_t h = static_cast<std::uint32_t>(height());
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = stride * h;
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
    out.resize(fileSize, 0);
    // The rows as icons store them, each padded here to a multiple of four bytes.
    const ByteBuffer rows = bottomUpRows(width(), height());
    const std::size_t rowBytes = std::size_t{w} * 3;
    for (std::uint32_t row = 0; row < h; ++row)
        std::memcpy(out.data() + 54 + std::size_t{row} * stride, rows.data() + row * rowBytes,
                    rowBytes);
    return out;
}

}  // namespace icogen::board
