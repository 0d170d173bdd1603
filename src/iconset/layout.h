// How one image of an icon set is laid out on its square.
//
// The picture's visible content is the bounding box of its pixels with alpha of at least 8; for
// an opaque picture, the whole picture. Layouts that fit the content, not the canvas:
//   Plain              the picture as the fit says, transparent around: what --sizes draws.
//   AppleGrid          the content fitted into the centred square of 824/1024 of the side,
//                      transparent around (the body of a macOS app icon).
//   OpaqueTile         no alpha: an opaque picture covers the square; any other is drawn over
//                      the background colour, its content fitted into the centred square of
//                      (100 - 2 x padding)% of the side.
//   Maskable           no alpha: an opaque picture covers the square; any other is drawn over
//                      the background colour, as large as possible with every visible pixel
//                      within the centred circle of radius 40% of the side (the safe zone of a
//                      maskable web icon), centred on the content.
//   AndroidForeground  transparent, the content within the circle of radius 33/108 of the side
//                      (the 66 dp safe zone of the 108 dp adaptive icon layer), centred as above;
//                      an opaque picture covers the whole layer.
//   AndroidRound       Maskable cut to a disc: antialiased edge, transparent outside.
#pragma once

#include <cstdint>

#include "convert/picture_source.h"

namespace icogen::iconset {

enum class Layout : std::uint8_t {
    Plain,
    AppleGrid,
    OpaqueTile,
    Maskable,
    AndroidForeground,
    AndroidRound,
};

// The safe zones, as fractions of the side.
inline constexpr double kAppleGridBody = 824.0 / 1024.0;
inline constexpr double kMaskableRadius = 0.40;
inline constexpr double kAndroidForegroundRadius = 33.0 / 108.0;

struct Look {
    std::uint32_t background = 0xFFFFFF;  // 0xRRGGBB, under the opaque layouts
    std::uint32_t paddingPercent = 10;    // OpaqueTile's margin on each side, 0..40
};

// Whether the layout's image has no alpha channel at all.
constexpr bool isOpaque(Layout layout) {
    return layout == Layout::OpaqueTile || layout == Layout::Maskable;
}

// The image of `layout` at side x side pixels.
convert::DrawnPixels drawLayout(convert::PictureSource& source, Layout layout, std::uint32_t side,
                                const Look& look);

}  // namespace icogen::iconset
