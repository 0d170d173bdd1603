// One picture serving images of many sizes and shapes: decoded (or, for an SVG, parsed) once,
// then drawn as often as asked. The modern icons and the icon sets draw through it.
//
// A raster picture is decoded once, reduced while decoding to no less than the largest size it
// serves; each image is scaled from that (premultiplied area averages when shrinking, the pixel
// under each centre when enlarging). An SVG is rendered at each size from its vector data. An
// ICO, CUR or .icns gives each size the image that scales best: the smallest one at least as
// large, else the largest.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "picture/fit.h"
#include "picture/icon_directory.h"
#include "picture/picture.h"
#include "picture/svg.h"

namespace icogen::convert {

// Pixels drawn from a picture, rows top-down, 0xAARRGGBB straight alpha; empty on failure, with
// the reason.
struct DrawnPixels {
    std::vector<std::uint32_t> pixels;
    picture::Failure failure = picture::Failure::Corrupt;
    picture::Detail detail;  // the decoder's words on the failure, when it gave some
};

// Where a picture's visible content lies, in the units of its declared size.
struct PictureShape {
    double width = 0, height = 0;  // the declared size
    bool opaque = false;           // every pixel fully opaque: the content is the whole picture
    // The bounding box of the pixels whose alpha is at least kVisibleAlpha; the whole picture
    // when it is opaque; empty (width 0) when nothing is visible.
    picture::PixelRegion visible;
    // How far the farthest visible pixel reaches from the centre of `visible` (its farthest
    // corner), in the units of the declared width (a declared height of other units is scaled
    // to them).
    double reach = 0;
};

// Alpha from which a pixel counts as visible content.
inline constexpr std::uint32_t kVisibleAlpha = 8;

class PictureSource {
  public:
    // `largest`: the largest side any image will be drawn at.
    PictureSource(std::span<const std::uint8_t> bytes, std::uint32_t largest, picture::Fit fit,
                  const picture::Limits& limits);

    // The picture fitted into a side x side square as `fit` says.
    DrawnPixels imageFor(std::uint32_t side);

    // Decodes a raster picture and measures its shape now, so that imageFor, shape and
    // drawRegion then only read and may be called from several threads at once. False for the
    // kinds read on demand (SVG, and icon files, whose images are decoded as sizes ask for
    // them): each thread needs a source of its own for those.
    bool prepareForThreads();

    // The visible content; computed once.
    picture::Result<PictureShape> shape();

    // The part `region` of the picture (in the units of its declared size; what lies outside the
    // picture is transparent) drawn onto w x h pixels. Shrinking averages, enlarging takes the
    // pixel under each centre.
    DrawnPixels drawRegion(const picture::PixelRegion& region, std::uint32_t w, std::uint32_t h);

  private:
    DrawnPixels fitted(const picture::Picture& p, std::uint32_t side) const;
    DrawnPixels fromRaster(std::uint32_t side);
    DrawnPixels fromSvg(std::uint32_t side);
    DrawnPixels fromIcon(std::uint32_t side);
    // The decoded picture the region drawing and the shape are taken from (for an icon, the
    // image that serves `side`); none with the reason.
    picture::Result<const picture::Picture*> rasterFor(std::uint32_t side);
    picture::Result<const picture::SvgDocument*> svgDocument();

    std::span<const std::uint8_t> bytes_;
    std::uint32_t largest_;
    picture::Fit fit_;
    picture::Limits limits_;
    std::optional<picture::Kind> kind_;
    std::optional<picture::DecodeResult> decoded_;
    std::optional<picture::SvgOpenResult> svg_;
    std::optional<picture::IconDirectory> directory_;
    std::map<std::uint32_t, picture::DecodeResult> entries_;
    std::optional<picture::Result<PictureShape>> shape_;
};

}  // namespace icogen::convert
