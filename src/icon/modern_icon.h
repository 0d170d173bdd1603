// Icons as people make them today: one file with any square sizes from 1 to 256, each with real
// transparency. Unlike the classic templates these files are composed field by field:
//
//   ICONDIR         reserved 0, type 1, image count
//   ICONDIRENTRY    one per image, in ascending size: width and height (0 stands for 256),
//                   colour count 0, reserved 0, planes 1, bit count 32, bytes in the image,
//                   offset of the image
//   images          in the same order, each either
//                   - a bitmap: BITMAPINFOHEADER (height field twice the side, as it covers the
//                     AND mask too), 32-bit BGRA rows bottom-up, then the AND mask: 1 bit a
//                     pixel, set where alpha < 128, rows bottom-up and padded to 32 bits, so
//                     readers that ignore alpha show the same shape; or
//                   - a PNG file (8-bit RGBA): always for 256, for every size when asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "icon/icon_file.h"
#include "icon/icon_format.h"

namespace icogen::icon {

inline constexpr std::uint32_t kMaxIconSide = maxSide(ImageOutput::Ico);

// One square image: side x side pixels, rows top-down, one 0xAARRGGBB value a pixel, straight
// alpha (the layout of picture::Picture::pixels).
struct IconImage {
    std::uint32_t side = 0;
    std::vector<std::uint32_t> pixels;
};

enum class IconError : std::uint8_t {
    NoImages,         // the list is empty
    SideOutOfRange,   // a side is 0 or above 256
    SideNotInIcns,    // an .icns file has no entry for a side (icns.h: 16, 32, ... 1024)
    DuplicateSide,    // two images have the same side
    WrongPixelCount,  // an image's pixels are not side x side
    PngFailed,        // libpng could not store an image
    OutOfMemory,
};

std::string_view iconErrorName(IconError error);

// Whether a list of sides can make one icon: not empty, each 1..256, no side twice.
std::optional<IconError> checkIconSides(std::span<const std::uint32_t> sides);

struct ModernIconResult {
    ByteBuffer bytes;  // the icon file; empty on failure
    std::optional<IconError> error;
    explicit operator bool() const { return !error.has_value(); }
};

// The icon file holding `images` (in any order; written in ascending size). `allPng` stores
// every image as PNG; otherwise only the 256 image is.
ModernIconResult writeModernIcon(std::span<const IconImage> images, bool allPng = false);

// The bitmap image block of one image (header, BGRA rows, AND mask), as written into the file.
ByteBuffer bitmapImageBlock(const IconImage& image);

}  // namespace icogen::icon
