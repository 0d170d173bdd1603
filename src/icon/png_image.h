// PNG files from pixels, through libpng: the images a modern icon stores as PNG, and the
// pictures taken out of icons.
#pragma once

#include <cstdint>
#include <span>

#include "icon/icon_file.h"

namespace icogen::icon {

// A width x height 8-bit RGBA PNG of `pixels` (rows top-down, one 0xAARRGGBB value a pixel,
// straight alpha). Empty when the sizes do not match the pixels or libpng fails.
ByteBuffer encodePng(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint32_t> pixels);

}  // namespace icogen::icon
