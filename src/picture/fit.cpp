/*
 * Fits a decoded picture into a side x side square of 0xAARRGGBB pixels and names the three fits.
 * fitSquare first checks there are pixels, then takes an opaque view when alpha means nothing.
 * Stretch scales the whole picture. Cover crops the centred square, mapped from declared units
 * into the possibly reduced pixels. Contain scales to the placement computed from the declared
 * size and copies it into a transparent square.
 */
#include "picture/fit.h"

#include <algorithm>

namespace icogen::picture {
namespace {

// The picture with alpha 255 everywhere, when its alpha means nothing but is not already so.
const Picture& opaqueView(const Picture& picture, Picture& storage) {
    // The returned reference may point into the caller's `storage`, so that must outlive every use
    // of the result; the copy is made only when some pixel is not already opaque.
    if (picture.alphaMeaningful || std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                               [](std::uint32_t p) { return (p >> 24) == 0xFF; }))
        return picture;
    storage = picture;
    for (std::uint32_t& p : storage.pixels) p |= 0xFF000000u;
    return storage;
}

bool hasPixels(const Picture& p) {
    // Multiplied in 64 bits, so a buffer shorter than the stated pixel size is rejected before any
    // scaling reads it.
    return p.pixelWidth != 0 && p.pixelHeight != 0 &&
           p.pixels.size() >= std::uint64_t{p.pixelWidth} * p.pixelHeight;
}

// Scales the whole picture to w x h; its own pixels when they already have that size.
std::vector<std::uint32_t> scaleWhole(const Picture& p, std::uint32_t w, std::uint32_t h) {
    if (p.pixelWidth == w && p.pixelHeight == h)
        return {p.pixels.begin(), p.pixels.begin() + std::size_t{w} * h};
    return stretchArea(p, w, h);
}

}  // namespace

std::optional<Fit> fitFromName(std::string_view name) {
    if (name == "contain") return Fit::Contain;
    if (name == "stretch") return Fit::Stretch;
    if (name == "cover") return Fit::Cover;
    return std::nullopt;
}

std::string_view fitName(Fit fit) {
    switch (fit) {
        case Fit::Contain:
            return "contain";
        case Fit::Stretch:
            return "stretch";
        case Fit::Cover:
            return "cover";
    }
    // Reached only for a value outside the enum.
    return "contain";
}

Placement containPlacement(std::uint64_t width, std::uint64_t height, std::uint32_t side) {
    Placement p;
    if (width == 0 || height == 0 || side == 0) return p;
    // The shorter side times side / longer side, rounded half up, in integers (sides below
    // 2^32, so nothing overflows).
    const std::uint64_t longer = std::max(width, height);
    const std::uint64_t shorter = std::min(width, height);
    // Example: 300 x 200 into side 32 gives (2*200*32 + 300) / 600 = 21, so the image is 32 x 21
    // at y = (32 - 21) / 2 = 5.
    const std::uint64_t scaled =
        std::max<std::uint64_t>(1, (2 * shorter * side + longer) / (2 * longer));
    const auto other = static_cast<std::uint32_t>(std::min<std::uint64_t>(scaled, side));
    if (width >= height) {
        p.width = side;
        p.height = other;
        p.y = (side - other) / 2;
    } else {
        p.width = other;
        p.height = side;
        p.x = (side - other) / 2;
    }
    return p;
}

PixelRegion coverRegion(std::uint64_t width, std::uint64_t height) {
    const auto w = static_cast<double>(width);
    const auto h = static_cast<double>(height);
    // Example: 300 x 200 gives the region x 50, y 0, width 200, height 200.
    if (width >= height) return {(w - h) / 2, 0, h, h};
    return {0, (h - w) / 2, w, w};
}

std::vector<std::uint32_t> fitSquare(const Picture& picture, std::uint32_t side, Fit fit) {
    // Both the stored pixel size and the declared size must be non-zero, because shape and
    // placement come from the declared one.
    if (side == 0 || !hasPixels(picture) || picture.width == 0 || picture.height == 0) return {};
    Picture storage;
    const Picture& p = opaqueView(picture, storage);

    switch (fit) {
        case Fit::Stretch:
            return scaleWhole(p, side, side);
        case Fit::Cover: {
            if (picture.width == picture.height) return scaleWhole(p, side, side);
            // The declared region, in the units of the pixels (which may be reduced).
            const PixelRegion declared = coverRegion(picture.width, picture.height);
            // Declared units to pixel units: a picture declared 1000 wide but reduced to 250
            // pixels gives sx = 0.25.
            const double sx = static_cast<double>(p.pixelWidth) / picture.width;
            const double sy = static_cast<double>(p.pixelHeight) / picture.height;
            PixelRegion region{declared.x * sx, declared.y * sy, declared.width * sx,
                               declared.height * sy};
            // Rounding must not carry the region past the pixels' edge.
            region.width = std::min<double>(region.width, p.pixelWidth - region.x);
            region.height = std::min<double>(region.height, p.pixelHeight - region.y);
            return stretchRegion(p, region, side, side);
        }
        case Fit::Contain:
            break;
    }
    const Placement place = containPlacement(picture.width, picture.height, side);
    const std::vector<std::uint32_t> scaled = scaleWhole(p, place.width, place.height);
    if (scaled.empty()) return {};
    // Zero is transparent black, which fills the bands beside the placed image.
    std::vector<std::uint32_t> out(std::size_t{side} * side, 0);
    for (std::uint32_t y = 0; y < place.height; ++y)
        std::copy_n(scaled.begin() + std::size_t{y} * place.width, place.width,
                    out.begin() + (std::size_t{place.y} + y) * side + place.x);
    return out;
}

}  // namespace icogen::picture
