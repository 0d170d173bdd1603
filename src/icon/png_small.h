// The small PNG writer behind PngEffort::Small (see png_image.h): the colour type and row filters
// chosen from the pixels, compressed by libdeflate, the chunks composed here. Only
// png_image.cpp calls it; the tests read its choices back through libpng.
#pragma once

#include <cstdint>
#include <span>

#include "icon/icon_file.h"

namespace icogen::icon::detail {

// The compression levels of libdeflate (1 to 12) it uses: each filtering tried at the first,
// the chosen one compressed at the second.
inline constexpr int kPngTrialLevel = 6;
inline constexpr int kPngFinalLevel = 9;

// `pixels` as in encodePng, already checked to be width x height (both at least 1). An opaque
// picture is always written without alpha channel and without tRNS; `opaque` refuses (empty) a
// picture that is not. Without `transparentPalette`, a picture with transparency is never a
// palette (so never has tRNS). Empty when memory or the compressor fails.
ByteBuffer encodeSmallPng(std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint32_t> pixels, bool opaque,
                          bool transparentPalette = true);

}  // namespace icogen::icon::detail
