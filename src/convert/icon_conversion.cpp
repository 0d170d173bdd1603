/*
 * Turns a decoded picture into a classic icon. Each size the format holds is drawn stretched onto
 * its raster, and that raster's bottom-up rows become the image's pixels. Those rows then fill the
 * icon template that matches the format. The two-argument convertPicture supplies fresh 16 and 32
 * rasters in themeBackColor, so it gives what the first gives on rasters never drawn on.
 */
#include "convert/icon_conversion.h"

#include <stdexcept>

#include "convert/colors.h"

namespace icogen::convert {
namespace {

// The picture stretched over the raster's top-left side x side square, read back as rows.
ByteBuffer drawImage(const picture::Picture& picture, Raster* raster, icon::IconSize size,
                     const ImageDrawn& drawn) {
    const int side = icon::side(size);
    // A larger raster is accepted: only its top-left side x side square is drawn and read back,
    // for example 16x16 of a 32x32 raster.
    if (!raster || raster->width() < side || raster->height() < side)
        throw std::invalid_argument("no raster of the image's size to draw on");
    raster->drawPictureStretched(&picture, 0, 0, side, side);
    ByteBuffer rows = raster->bottomUpRows(side, side);
    // The callback runs only after the rows are read, so each call reports a finished image.
    if (drawn) drawn(size);
    return rows;
}

}  // namespace

picture::DecodeResult decodeForConversion(std::span<const std::uint8_t> bytes) {
    picture::DecodeOptions options;
    options.sizeHint = conversionSizeHint;
    return picture::decodePicture(bytes, options);
}

ConvertedIcon convertPicture(const picture::Picture& picture, IconSizes sizes,
                             ConversionRasters rasters, const ImageDrawn& drawn) {
    ConvertedIcon result;
    if (icon::hasSize(sizes, icon::IconSize::Size16))
        result.pixels16 = drawImage(picture, rasters.size16, icon::IconSize::Size16, drawn);
    if (icon::hasSize(sizes, icon::IconSize::Size32))
        result.pixels32 = drawImage(picture, rasters.size32, icon::IconSize::Size32, drawn);
    // None draws nothing and leaves the icon empty; for Dual the 16 image is drawn before the 32,
    // which fixes the order of the drawn calls.
    switch (sizes) {
        case IconSizes::Size16:
            result.icon = icon::fillTemplate16(result.pixels16);
            break;
        case IconSizes::Size32:
            result.icon = icon::fillTemplate32(result.pixels32);
            break;
        case IconSizes::Dual:
            result.icon = icon::fillTemplateDual(result.pixels16, result.pixels32);
            break;
        case IconSizes::None:
            break;
    }
    return result;
}

ConvertedIcon convertPicture(const picture::Picture& picture, IconSizes sizes) {
    Raster raster16(16, 16, themeBackColor);
    Raster raster32(32, 32, themeBackColor);
    return convertPicture(picture, sizes, {&raster16, &raster32});
}

}  // namespace icogen::convert
