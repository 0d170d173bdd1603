// Fitting a picture into a square icon image of any side: the shapes a picture can take there,
// and the scaling into straight-alpha 0xAARRGGBB pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "picture/picture.h"

namespace icogen::picture {

enum class Fit : std::uint8_t {
    Contain,  // the aspect ratio kept, the longer side filling the square, centred on
              // transparent pixels
    Stretch,  // the whole picture stretched over the square
    Cover,    // the aspect ratio kept, the shorter side filling the square, the centre cropped
};

// "contain", "stretch", "cover"; none for anything else.
std::optional<Fit> fitFromName(std::string_view name);
std::string_view fitName(Fit fit);

// Where a width x height picture lies in a side x side square under Fit::Contain: the longer
// side fills the square, the other is rounded to the nearest pixel (at least 1) and placed at
// floor((side - length) / 2).
struct Placement {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
Placement containPlacement(std::uint64_t width, std::uint64_t height, std::uint32_t side);

// The part of a width x height picture that Fit::Cover shows: the centred square whose side is
// the shorter side. In the picture's declared units (fractions where the difference is odd).
PixelRegion coverRegion(std::uint64_t width, std::uint64_t height);

// The picture fitted into a side x side square: rows top-down, 0xAARRGGBB, straight alpha.
// Shrinking averages the covered pixels weighted by area and alpha (premultiplied), enlarging
// takes the pixel under each centre (stretchArea / stretchRegion). Shape and placement come
// from the declared width and height, so a picture reduced while decoding fits the same way.
// A picture whose alpha is not meaningful counts as opaque. Empty when side is 0 or the
// picture has no pixels.
std::vector<std::uint32_t> fitSquare(const Picture& picture, std::uint32_t side, Fit fit);

}  // namespace icogen::picture
