/*
 * Builds a modern icon from picture bytes, and reads the images back out of an existing icon.
 * makeModernIcon checks the request and maps each size that has its own source. It decodes the
 * main picture once for the largest size no source covers, scales one image per size in the
 * requested order and hands them to icon::writeModernIcon. extractImages walks the icon's
 * directory and names each entry by its side, with a counter for repeats. It encodes every
 * readable entry as PNG and records a failure per image instead of stopping.
 */
#include "convert/modern_conversion.h"

#include <algorithm>
#include <map>

#include "convert/picture_source.h"
#include "icon/modern_icon.h"
#include "icon/png_image.h"

namespace icogen::convert {
namespace {

using picture::Failure;

std::string sideText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

ModernIconResult makeModernIcon(std::span<const std::uint8_t> pictureBytes,
                                const ModernIconRequest& request) {
    ModernIconResult result;
    // A true result from checkIconSides means the list is bad, and nothing is decoded.
    if (icon::checkIconSides(request.sizes)) {
        result.requestError = RequestError::BadSizes;
        return result;
    }
    std::map<std::uint32_t, std::span<const std::uint8_t>> own;
    for (const SizeSource& s : request.sources) {
        if (std::find(request.sizes.begin(), request.sizes.end(), s.side) == request.sizes.end()) {
            result.requestError = RequestError::SourceNotListed;
            return result;
        }
        // emplace keeps the existing entry and returns false, which is how a second source for one
        // side is caught.
        if (!own.emplace(s.side, s.bytes).second) {
            result.requestError = RequestError::SourceTwice;
            return result;
        }
    }

    // The main picture is decoded for the largest size it serves.
    std::uint32_t largestMain = 0;
    // Example: with sizes 16, 32 and 256 and a source for 256, the main picture is decoded for 32;
    // when every size has a source, largestMain stays 0.
    for (const std::uint32_t side : request.sizes)
        if (!own.contains(side)) largestMain = std::max(largestMain, side);
    PictureSource main(pictureBytes, largestMain, request.fit, request.limits);

    std::vector<icon::IconImage> images;
    for (const std::uint32_t side : request.sizes) {
        const auto mine = own.find(side);
        DrawnPixels scaled;
        if (mine != own.end()) {
            PictureSource source(mine->second, side, request.fit, request.limits);
            scaled = source.imageFor(side);
            // failedSource is set only for a size's own source, so a failure with it empty belongs
            // to the main picture.
            if (scaled.pixels.empty()) result.failedSource = side;
        } else {
            scaled = main.imageFor(side);
        }
        // The first size that cannot be drawn stops the whole icon, and no file is made.
        if (scaled.pixels.empty()) {
            result.failure = scaled.failure;
            result.detail = scaled.detail;
            return result;
        }
        images.push_back({side, std::move(scaled.pixels)});
    }
    icon::ModernIconResult written = icon::writeModernIcon(images, request.allPng);
    if (!written) {
        // The sizes were checked above: what is left is memory or libpng.
        result.failure = Failure::TooLarge;
        return result;
    }
    result.icon = std::move(written.bytes);
    return result;
}

Extraction extractImages(std::span<const std::uint8_t> iconBytes) {
    Extraction out;
    const picture::IconDirectory directory = picture::listIconEntries(iconBytes);
    if (!directory) {
        out.failure = directory.failure;
        out.detail = directory.detail;
        return out;
    }
    std::map<std::string, int> seen;
    for (const picture::IconEntry& e : directory.entries) {
        ExtractedImage image;
        image.index = e.index;
        image.suffix = e.width == e.height ? std::to_string(e.width) : sideText(e.width, e.height);
        // Example: entries of 48, 48 and 32 get suffixes 48, 48-2 and 32; the first of a size has
        // no counter.
        if (const int n = ++seen[image.suffix]; n > 1) {
            image.suffix += '-';
            image.suffix += std::to_string(n);
        }
        // An entry the directory already marked faulty is not decoded, but it is still listed, so
        // every entry keeps its index and suffix.
        if (e.problem) {
            image.failure = e.problem;
        } else {
            picture::DecodeResult r = picture::decodeIconEntry(iconBytes, e.index);
            if (!r) {
                image.failure = r.failure;
            } else {
                const picture::Picture& p = *r.picture;
                image.png = icon::encodePng(p.pixelWidth, p.pixelHeight, p.pixels);
                if (image.png.empty()) image.failure = Failure::TooLarge;
            }
        }
        out.images.push_back(std::move(image));
    }
    return out;
}

}  // namespace icogen::convert
