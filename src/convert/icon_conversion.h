// Picture to classic icon: the one conversion the main window and icogen-convert share, so the
// same picture gives the same icon file byte for byte either way.
//
// A raster does the scaling: the picture is drawn stretched over the 16x16 or 32x32 raster, whose
// rows, read bottom-up in blue-green-red order, are exactly the pixel rows the icon files store
// (no row padding at these widths). Those rows are patched into a fresh copy of a template.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "convert/raster.h"
#include "icon/icon_file.h"
#include "icon/icon_format.h"
#include "picture/picture.h"

namespace icogen::convert {

// Every conversion decodes with this size hint, so a large picture arrives already reduced while
// its rows stream in (never below 256 pixels a side), and both users of this file see the same
// pixels.
inline constexpr std::uint32_t conversionSizeHint = 256;

// The sizes a conversion makes, in the vocabulary of icon/ (None makes an empty icon).
using IconSizes = icon::IconFormat;

// The picture as a conversion needs it, with the shared size hint.
picture::DecodeResult decodeForConversion(std::span<const std::uint8_t> bytes);

// What a conversion draws on: one raster for each image the format holds, at least 16x16 and
// 32x32 (the picture covers the top-left square of that side). The main window passes copies
// of its result boards, which keep what an earlier conversion left where the picture is
// transparent; icogen-convert passes fresh rasters in the theme colour.
struct ConversionRasters {
    Raster* size16 = nullptr;
    Raster* size32 = nullptr;
};

struct ConvertedIcon {
    ByteBuffer icon;      // 894, 3,262 or 4,150 bytes
    ByteBuffer pixels16;  // 768 bytes, or empty when the format has no 16x16 image
    ByteBuffer pixels32;  // 3,072 bytes, or empty when the format has no 32x32 image
};

// Called after each image is drawn (16x16 first), before the icon is put together.
using ImageDrawn = std::function<void(icon::IconSize)>;

// Draws the picture stretched over the raster of each size the format holds and returns those
// rasters' pixel rows and the icon made of them. A raster the format needs that is missing or
// too small throws std::invalid_argument.
ConvertedIcon convertPicture(const picture::Picture& picture, IconSizes sizes,
                             ConversionRasters rasters, const ImageDrawn& drawn = {});

// The same on fresh rasters in themeBackColor, as icogen-convert converts: what the main window
// makes from this picture with result boards that have never been drawn on.
ConvertedIcon convertPicture(const picture::Picture& picture, IconSizes sizes);

}  // namespace icogen::convert
