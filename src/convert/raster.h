// An off-screen image pictures are drawn on: stretched (or at their own size) through their
// transparency, read back as the pixel rows icon files store, and shown on screen as it is. The
// conversion draws on it; the boards (board/) add their drawing settings and backgrounds.
#pragma once

#include <cstdint>
#include <vector>

#include "icon/icon_file.h"
#include "picture/picture.h"

namespace icogen::convert {

// A rectangle of raster pixels: its top-left corner and its size.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A pixel as the raster stores it: 0xFFRRGGBB, the layout of an RGB32 screen image.
using RasterPixel = std::uint32_t;

// Color is 0x00BBGGRR; only its low three bytes count.
constexpr RasterPixel rasterPixelOf(Color c) {
    return 0xFF000000u | static_cast<RasterPixel>(redOf(c)) << 16 |
           static_cast<RasterPixel>(greenOf(c)) << 8 | static_cast<RasterPixel>(blueOf(c));
}
constexpr Color colorOfRasterPixel(RasterPixel p) {
    return rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF));
}

// A picture's own width or height as a drawing size, at most 2^30.
constexpr int drawnSide(std::uint32_t side) {
    return static_cast<int>(side < (1u << 30) ? side : 1u << 30);
}

class Raster {
  public:
    // A width or height below 1 makes an empty raster (0 x 0).
    Raster(int width, int height, Color fill);

    int width() const;
    int height() const;

    // Every pixel in one colour.
    void fill(Color color);

    // The picture at its own size with its top-left corner at (x, y), through its transparency.
    void drawPicture(const picture::Picture& picture, int x, int y);
    // The whole picture stretched into the rectangle (aspect not kept), through its
    // transparency as picture::AlphaUse says. None draws nothing.
    void drawPictureStretched(const picture::Picture* picture, int left, int top, int width,
                              int height);
    // The same, taking the picture's transparency as `use` says instead.
    void drawPictureStretched(const picture::Picture& picture, int left, int top, int width,
                              int height, picture::AlphaUse use);

    // The pixel at (x, y) as a Color (0x00BBGGRR); 0 outside the raster.
    Color pixel(int x, int y) const;

    // The top-left width x height area as icon images store their pixels: rows bottom-up, each
    // pixel blue, green, red, with nothing between rows. Empty when the area is empty or
    // reaches beyond the raster.
    ByteBuffer bottomUpRows(int width, int height) const;

    // The pixels for painting on screen: rows top-down, stride() pixels from one row to the
    // next, each 0xFFRRGGBB. Valid until the raster is next changed, moved or assigned to; null
    // for an empty raster.
    const RasterPixel* pixels() const;
    int stride() const;

    // Where a picture of the given original size lands on a raster of this size when it is
    // centred and shrunk to fit (never enlarged).
    static Rect shrinkToFitPlacement(int rasterWidth, int rasterHeight, std::uint32_t pictureWidth,
                                     std::uint32_t pictureHeight);

  protected:
    // Row y, top-down; y must lie within the raster.
    RasterPixel* line(int y);
    const RasterPixel* line(int y) const;

  private:
    // `w` x `h` source pixels (0xAARRGGBB, straight alpha, rows top-down) with their top-left
    // corner at (left, top), clipped to the raster.
    void compositePixels(const std::uint32_t* pixels, int w, int h, int left, int top,
                         picture::AlphaUse use);

    int width_ = 0;
    int height_ = 0;
    std::vector<RasterPixel> pixels_;  // width_ * height_, rows top-down
};

}  // namespace icogen::convert
