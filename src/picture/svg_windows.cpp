// SVG on Windows: librsvg is not built for Windows, so this build draws no SVG. An SVG is still
// told apart from other files (svg_text.cpp) and fails Unsupported, so that it is reported as
// an SVG this build cannot read rather than as a file of no known kind.
#include <memory>

#include "picture/decoders.h"
#include "picture/svg.h"
#include "picture/svg_text.h"

namespace icogen::picture {

struct SvgDocument::Impl {};

SvgDocument::SvgDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

std::uint32_t SvgDocument::width() const {
    return kSvgDefaultSide;
}
std::uint32_t SvgDocument::height() const {
    return kSvgDefaultSide;
}

bool svgReadable() {
    return false;
}

SvgOpenResult SvgDocument::open(std::span<const std::uint8_t> bytes) {
    return detail::runGuarded([&]() -> SvgOpenResult {
        if (!detail::sniffSvg(bytes))
            return fail(Failure::NotAPicture, "no svg element at the start");
        return fail(Failure::Unsupported, "this build draws no SVG");
    });
}

DecodeResult SvgDocument::render(std::uint32_t, std::uint32_t, const Limits&,
                                 const std::optional<PixelRegion>&) const {
    return fail(Failure::Unsupported, "this build draws no SVG");
}

namespace detail {

DecodeResult decodeSvg(Bytes, const DecodeOptions&) {
    return fail(Failure::Unsupported, "this build draws no SVG");
}

}  // namespace detail
}  // namespace icogen::picture
