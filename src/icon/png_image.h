// PNG files from pixels: the images a modern icon stores as PNG, the pictures taken out of icons,
// and the PNG files that are published as they are (web, Android, Linux, macOS, iOS icons).
#pragma once

#include <cstdint>
#include <span>

#include "icon/icon_file.h"

namespace icogen::icon {

enum class PngEffort : std::uint8_t {
    // 8-bit RGBA through libpng with run-length matching after adaptive row filters: quick, and
    // the bytes stay the same from release to release. For the images inside icon files and
    // pictures taken out of them.
    Fast,
    // As small as the pixels allow without losing any of them: the colour type is one that holds
    // every pixel exactly (a palette when there are at most 256 colours, with 1, 2, 4 or 8 bits
    // an index; else grey, grey with alpha, RGB or RGBA; an opaque grey picture with more than
    // 16 levels as grey), the row filters are the better of none and a per-row choice (tried
    // with a quick compression of each), and libdeflate compresses at a high level. Takes
    // several times as long as Fast. For PNG files people publish.
    Small,
};

struct PngOptions {
    PngEffort effort = PngEffort::Fast;
    // No alpha channel and no transparency at all, as an iOS app icon must be: Fast writes 8-bit
    // RGB (colour type 2); Small writes RGB, grey or a palette without tRNS (colour type 2, 0 or
    // 3), whichever is smallest, as it does for every opaque picture. Every pixel must then be
    // opaque (alpha 255); when one is not, nothing is written: the caller chooses the background
    // to draw the picture over.
    bool opaque = false;
    // Small only: whether a picture with transparency may be stored as a palette with a tRNS
    // chunk. False keeps its alpha in an alpha channel (grey with alpha or RGBA): .icns entries,
    // whose readers do not all apply tRNS (Pillow's .icns reader drops it, and the transparent
    // pixels come out opaque).
    bool transparentPalette = true;
};

// A width x height PNG of `pixels` (rows top-down, one 0xAARRGGBB value a pixel, straight
// alpha), read back by any PNG decoder as exactly these pixels. Empty when the sizes do not
// match the pixels, when `opaque` is asked for pixels that are not all opaque, or when memory or
// the compressor fails.
ByteBuffer encodePng(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint32_t> pixels, const PngOptions& options = {});

}  // namespace icogen::icon
