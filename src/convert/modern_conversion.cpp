#include "convert/modern_conversion.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "icon/modern_icon.h"
#include "icon/png_image.h"
#include "picture/svg.h"

namespace icogen::convert {
namespace {

using picture::DecodeResult;
using picture::Failure;
using picture::Fit;
using picture::Picture;

// How many images of an ICO or CUR are tried for one size before giving up.
constexpr std::size_t kMaxEntryTries = 16;

struct Scaled {
    std::vector<std::uint32_t> pixels;  // side x side, empty on failure
    Failure failure = Failure::Corrupt;
    picture::Detail detail;  // the decoder's, when it gave one
};

// One picture serving one or more sizes.
class Source {
  public:
    Source(std::span<const std::uint8_t> bytes, std::uint32_t largest, Fit fit,
           const picture::Limits& limits)
        : bytes_(bytes), largest_(largest), fit_(fit), limits_(limits) {
        kind_ = picture::sniffKind(bytes);
    }

    Scaled imageFor(std::uint32_t side) {
        if (!kind_) return {{}, Failure::NotAPicture, {}};
        switch (*kind_) {
            case picture::Kind::Svg:
                return fromSvg(side);
            case picture::Kind::Ico:
            case picture::Kind::Cur:
                return fromIcon(side);
            default:
                return fromRaster(side);
        }
    }

  private:
    Scaled fitted(const Picture& p, std::uint32_t side) const {
        Scaled s;
        s.pixels = picture::fitSquare(p, side, fit_);
        if (s.pixels.empty()) s.failure = Failure::TooLarge;
        return s;
    }

    Scaled fromRaster(std::uint32_t side) {
        if (!decoded_) {
            picture::DecodeOptions options;
            options.sizeHint = largest_;
            options.limits = limits_;
            options.trueAlpha = true;
            decoded_ = picture::decodePicture(bytes_, options);
        }
        if (!*decoded_) return {{}, decoded_->failure, decoded_->detail};
        return fitted(*decoded_->picture, side);
    }

    // Rendered straight at the size and shape each fit asks for: nothing is scaled afterwards.
    Scaled fromSvg(std::uint32_t side) {
        if (!svg_) {
            svg_ = picture::SvgDocument::open(bytes_);
            if (!svg_->document && svg_->failure == Failure::NotAPicture)
                svg_->failure = Failure::Corrupt;
        }
        if (!svg_->document) return {{}, svg_->failure, svg_->detail};
        const picture::SvgDocument& doc = *svg_->document;
        switch (fit_) {
            case Fit::Stretch:
                return rendered(doc.render(side, side, limits_));
            case Fit::Cover:
                return rendered(doc.render(side, side, limits_,
                                           picture::coverRegion(doc.width(), doc.height())));
            case Fit::Contain:
                break;
        }
        const picture::Placement place = picture::containPlacement(doc.width(), doc.height(), side);
        DecodeResult r = doc.render(place.width, place.height, limits_);
        if (!r) return {{}, r.failure, r.detail};
        Scaled s;
        s.pixels.assign(std::size_t{side} * side, 0);
        const auto& px = r.picture->pixels;
        for (std::uint32_t y = 0; y < place.height; ++y)
            std::copy_n(px.begin() + std::size_t{y} * place.width, place.width,
                        s.pixels.begin() + (std::size_t{place.y} + y) * side + place.x);
        return s;
    }

    static Scaled rendered(DecodeResult r) {
        if (!r) return {{}, r.failure, r.detail};
        return {std::move(r.picture->pixels), Failure::Corrupt, {}};
    }

    Scaled fromIcon(std::uint32_t side) {
        if (!directory_) directory_ = picture::listIconEntries(bytes_);
        if (!*directory_) return {{}, directory_->failure, directory_->detail};
        const auto order = picture::entriesForSide(directory_->entries, side);
        std::optional<picture::Failed> firstFailure;
        for (std::size_t i = 0; i < order.size() && i < kMaxEntryTries; ++i) {
            const std::uint32_t index = order[i];
            auto found = entries_.find(index);
            if (found == entries_.end()) {
                picture::DecodeOptions options;
                options.sizeHint = largest_;
                options.limits = limits_;
                options.trueAlpha = true;
                found =
                    entries_.emplace(index, picture::decodeIconEntry(bytes_, index, options)).first;
            }
            if (found->second) return fitted(*found->second.picture, side);
            if (!firstFailure) firstFailure = found->second.failed();
        }
        // No image was readable: the reason of the first one tried, else of the first listed.
        for (const auto& e : directory_->entries)
            if (!firstFailure && e.problem) firstFailure = picture::fail(*e.problem);
        const picture::Failed failed = firstFailure.value_or(picture::fail(Failure::Corrupt));
        return {{}, failed.reason, failed.detail};
    }

    std::span<const std::uint8_t> bytes_;
    std::uint32_t largest_;
    Fit fit_;
    picture::Limits limits_;
    std::optional<picture::Kind> kind_;
    std::optional<DecodeResult> decoded_;
    std::optional<picture::SvgOpenResult> svg_;
    std::optional<picture::IconDirectory> directory_;
    std::map<std::uint32_t, DecodeResult> entries_;
};

std::string sideText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> parseSizeList(std::string_view text) {
    std::vector<std::uint32_t> sizes;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // Plain decimals: no sign, no spaces, no leading zero.
        if (item.empty() || item.size() > 3 || (item.size() > 1 && item[0] == '0') ||
            !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::uint32_t value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        sizes.push_back(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (icon::checkIconSides(sizes)) return std::nullopt;
    return sizes;
}

ModernIconResult makeModernIcon(std::span<const std::uint8_t> pictureBytes,
                                const ModernIconRequest& request) {
    ModernIconResult result;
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
        if (!own.emplace(s.side, s.bytes).second) {
            result.requestError = RequestError::SourceTwice;
            return result;
        }
    }

    // The main picture is decoded for the largest size it serves.
    std::uint32_t largestMain = 0;
    for (const std::uint32_t side : request.sizes)
        if (!own.contains(side)) largestMain = std::max(largestMain, side);
    Source main(pictureBytes, largestMain, request.fit, request.limits);

    std::vector<icon::IconImage> images;
    for (const std::uint32_t side : request.sizes) {
        const auto mine = own.find(side);
        Scaled scaled;
        if (mine != own.end()) {
            Source source(mine->second, side, request.fit, request.limits);
            scaled = source.imageFor(side);
            if (scaled.pixels.empty()) result.failedSource = side;
        } else {
            scaled = main.imageFor(side);
        }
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

std::string describeEntry(const picture::IconEntry& entry) {
    std::string line = sideText(entry.width, entry.height) + " ";
    line += entry.bitCount ? std::to_string(entry.bitCount) + "-bit " : "";
    line += entry.png ? "PNG " : "BMP ";
    line += std::to_string(entry.byteSize) + " bytes";
    if (entry.problem) line += " (" + std::string(picture::failureName(*entry.problem)) + ")";
    return line;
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
        if (const int n = ++seen[image.suffix]; n > 1) image.suffix += "-" + std::to_string(n);
        if (e.problem) {
            image.failure = e.problem;
        } else {
            DecodeResult r = picture::decodeIconEntry(iconBytes, e.index);
            if (!r) {
                image.failure = r.failure;
            } else {
                const Picture& p = *r.picture;
                image.png = icon::encodePng(p.pixelWidth, p.pixelHeight, p.pixels);
                if (image.png.empty()) image.failure = Failure::TooLarge;
            }
        }
        out.images.push_back(std::move(image));
    }
    return out;
}

}  // namespace icogen::convert
