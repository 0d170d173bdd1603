// The picture decoder: bytes in, a picture or none out. The kind is told from the first bytes
// only, never from a file name (for SVG: the first element, after an optional byte order mark,
// XML declaration, comments and doctype, is an svg element; gzip-compressed SVG alike).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "picture/result.h"

namespace icogen::picture {

enum class Kind : std::uint8_t { Bmp, Jpeg, Png, Gif, Ico, Cur, Pcx, Svg, Icns };

// How the alpha channel takes part when the picture is drawn onto a board.
enum class AlphaUse : std::uint8_t {
    Opaque,     // alpha is ignored: the picture's pixels replace the board's (BMP, JPEG, PCX)
    OverBoard,  // transparent pixels leave the board as it was (ICO, CUR, ICNS, GIF, SVG)
    OverWhite,  // composited over white first, then drawn opaque (PNG)
};

struct Limits {
    std::uint32_t maxSide = 65535;
    std::uint64_t maxPixels = std::uint64_t{1} << 30;
};

struct DecodeOptions {
    // The largest side the caller needs. 0 means full size. Otherwise the decoder may return the
    // picture reduced by area averaging, never below min(original side, sizeHint) on either
    // side and never enlarged.
    // An SVG is rendered from its vector data instead: with a size hint so that its longer side
    // is exactly sizeHint pixels (larger or smaller than its own size), without at its own size.
    // The limits apply to the rendered size.
    std::uint32_t sizeHint = 0;
    Limits limits;
    // The caller draws the picture through its own transparency (alphaMeaningful below) rather
    // than as alphaUse says. Only BMP changes: a BMP that declares alpha is then reduced with
    // colours weighted by it, like the kinds drawn through their alpha, and one whose declared
    // alpha is 0 in every pixel counts as opaque (writers that declare alpha they never fill).
    bool trueAlpha = false;
};

struct Picture {
    Kind kind = Kind::Bmp;
    // The size as the file declares it (a JPEG's after its EXIF orientation; an SVG's width and
    // height in pixels, else its viewBox's size, else 256 x 256). Placement and aspect ratio
    // are computed from these, even when the pixels below are reduced (or an SVG is rendered
    // larger).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The size of `pixels`: equal to width x height, or smaller when reduced (an SVG's: the size
    // it was rendered at).
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    // Rows top-down, one 0xAARRGGBB value a pixel, straight (not premultiplied) alpha. This is
    // the in-memory layout of QImage::Format_ARGB32, so the Qt side wraps it without a copy.
    std::vector<std::uint32_t> pixels;
    AlphaUse alphaUse = AlphaUse::Opaque;
    // Whether the alpha of `pixels` is the picture's own transparency: PNG alpha and tRNS, GIF
    // transparency, ICO, CUR and .icns masks and alpha, SVG, and a BMP's alpha where its header
    // declares one (V4 and V5 headers, or bit fields with an alpha mask). When false the
    // picture is opaque: an alpha below 255 (pixels a BMP's RLE data skips, rows a cut-short
    // file never delivered) means nothing, and the picture is meant with alpha 255 everywhere.
    bool alphaMeaningful = false;
};

// A decoded picture, or why there is none: `picture`, `failure` and a test for success.
template <>
struct ResultValue<Picture> {
    std::optional<Picture> picture;
    std::optional<Picture>& slot() { return picture; }
    const std::optional<Picture>& slot() const { return picture; }
};
using DecodeResult = Result<Picture>;

// The kind of picture the bytes start with, or none.
std::optional<Kind> sniffKind(std::span<const std::uint8_t> bytes);

// Running out of memory while decoding gives TooLarge, as a size beyond the limits does.
DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});

// "BMP", "JPEG", ... as people write the kinds.
std::string_view kindName(Kind kind);

// Stretches the whole picture to dw x dh: each axis is scaled independently; where an axis
// shrinks, a destination pixel averages the source pixels it covers (weighted by the covered
// area, in premultiplied alpha); where it grows, each destination pixel takes the source pixel
// under its centre. Result rows are top-down 0xAARRGGBB, straight alpha. dw or dh of 0 gives an
// empty result.
std::vector<std::uint32_t> stretchArea(const Picture& picture, std::uint32_t dw, std::uint32_t dh);

// A rectangle of a picture's pixels, in pixel units of `pixels`; edges may fall inside pixels.
struct PixelRegion {
    double x = 0, y = 0, width = 0, height = 0;
};

// The same for a part of the picture only: the region (within the pixels) is stretched to
// dw x dh, pixels the region cuts counting with the area that lies inside it. Empty when the
// region is empty or not within the pixels.
std::vector<std::uint32_t> stretchRegion(const Picture& picture, const PixelRegion& region,
                                         std::uint32_t dw, std::uint32_t dh);

}  // namespace icogen::picture
