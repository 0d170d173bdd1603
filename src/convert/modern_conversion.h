// The modern conversion, without Qt: picture bytes in, one icon file with any sizes from 1 to
// 256 out, each size a 32-bit image with the picture's real transparency (the 256 image, or
// every image when asked, stored as PNG). What icogen-convert's --sizes, --favicon, --fit,
// --png and --source options run, and what --list and --extract read icons with.
//
// A raster picture is decoded once, reduced while decoding to no less than the largest size;
// each size is then scaled from it (premultiplied area averages when shrinking, the pixel
// under each centre when enlarging). An SVG is rendered at each size from its vector data. An
// ICO, CUR or .icns gives each size the image that scales best: the smallest one at least as large,
// else the largest. Every failure is a picture::Failure reason.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "icon/icon_file.h"
#include "picture/fit.h"
#include "picture/icon_directory.h"
#include "picture/picture.h"

namespace icogen::convert {

// --favicon
inline constexpr std::array<std::uint32_t, 3> kFaviconSizes{16, 32, 48};

// One size taken from a picture of its own (--source SIZE=PICTURE).
struct SizeSource {
    std::uint32_t side = 0;
    std::span<const std::uint8_t> bytes;
};

struct ModernIconRequest {
    std::vector<std::uint32_t> sizes;
    picture::Fit fit = picture::Fit::Contain;
    bool allPng = false;
    std::vector<SizeSource> sources;  // each side in `sizes`, none twice
    picture::Limits limits;
};

enum class RequestError : std::uint8_t {
    BadSizes,         // empty, a size outside 1..256, or a size twice
    SourceNotListed,  // a source for a size that is not asked for
    SourceTwice,      // two sources for one size
};

struct ModernIconResult {
    ByteBuffer icon;  // the icon file; empty on failure
    std::optional<RequestError> requestError;
    // Why a picture could not be used, and whose: the size's own source, or the main picture
    // when `failedSource` is empty.
    std::optional<picture::Failure> failure;
    picture::Detail detail;  // the decoder's words on the failure, when it gave some
    std::optional<std::uint32_t> failedSource;
    explicit operator bool() const { return !icon.empty(); }
};

ModernIconResult makeModernIcon(std::span<const std::uint8_t> pictureBytes,
                                const ModernIconRequest& request);

// --extract: each image of an icon as a PNG file, with the suffix of its file name: the side
// ("48", or "48x32" when not square), and "-2", "-3", ... for further images of that size.
struct ExtractedImage {
    std::uint32_t index = 0;  // in the directory
    std::string suffix;
    ByteBuffer png;                           // empty when the image cannot be read
    std::optional<picture::Failure> failure;  // why not
};
struct Extraction {
    std::vector<ExtractedImage> images;
    std::optional<picture::Failure> failure;  // the file is not an icon at all
    picture::Detail detail;                   // and the decoder's words on it
};
Extraction extractImages(std::span<const std::uint8_t> iconBytes);

}  // namespace icogen::convert
