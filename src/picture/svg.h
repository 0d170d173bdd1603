// SVG pictures, drawn from their vector data by librsvg at any size asked for.
//
// Documents are parsed from bytes alone, with no base file or address, so librsvg loads no
// outside file: images, styles or other documents an SVG references are left out (data: URLs,
// which carry their bytes inside, still work). librsvg's limits on the XML and on rendering
// stay on. gzip-compressed SVG is inflated here first, to at most kSvgMaxInflatedBytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "picture/picture.h"

namespace icogen::picture {

// The own size of an SVG that gives neither a width and height nor a viewBox.
inline constexpr std::uint32_t kSvgDefaultSide = 256;
inline constexpr std::uint64_t kSvgMaxInflatedBytes = std::uint64_t{64} << 20;

class SvgDocument;
using SvgOpenResult = Result<SvgDocument>;

// One parsed SVG document, rendered as often as needed.
class SvgDocument {
  public:
    // NotAPicture when the bytes are not SVG, Corrupt when librsvg cannot parse them, TooLarge
    // when they inflate beyond the limit or declare a side of 2^31 pixels or more (or memory
    // runs out).
    static SvgOpenResult open(std::span<const std::uint8_t> bytes);

    SvgDocument(SvgDocument&&) noexcept;
    SvgDocument& operator=(SvgDocument&&) noexcept;
    ~SvgDocument();

    // The own size in pixels at 96 dpi (width and height rounded up, else the viewBox's size,
    // else kSvgDefaultSide square); at least 1.
    std::uint32_t width() const;
    std::uint32_t height() const;

    // The part `region` of the document (in units of its own size; the whole by default)
    // rendered onto w x h pixels, each axis scaled on its own. A Picture of kind Svg: width and
    // height are the own size, the pixels w x h, straight alpha, drawn over the board.
    // TooLarge beyond `limits` (or cairo's 32767 a side, or memory), Corrupt when rendering
    // fails.
    DecodeResult render(std::uint32_t w, std::uint32_t h, const Limits& limits = {},
                        const std::optional<PixelRegion>& region = std::nullopt) const;

  private:
    struct Impl;
    explicit SvgDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The document's XML text: gzip-compressed SVG inflated (to at most kSvgMaxInflatedBytes), other
// bytes as they are. The bytes must be an SVG picture (sniffKind says Svg).
Result<std::vector<std::uint8_t>> svgText(std::span<const std::uint8_t> bytes);

// A parsed document, or why there is none: `document`, `failure` and a test for success.
template <>
struct ResultValue<SvgDocument> {
    std::optional<SvgDocument> document;
    std::optional<SvgDocument>& slot() { return document; }
    const std::optional<SvgDocument>& slot() const { return document; }
};

}  // namespace icogen::picture
