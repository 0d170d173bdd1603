// Telling SVG from other text and inflating gzip-compressed SVG, shared by the SVG reader of
// each system (svg.cpp draws with librsvg; svg_windows.cpp only tells SVG apart).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "picture/decoders.h"

namespace icogen::picture::detail {

// The root element must start within this many bytes (of the inflated text for gzip).
inline constexpr std::size_t kSniffWindow = 256 * 1024;

// Starts with the gzip magic and its one compression method, deflate.
bool isGzip(Bytes b);

// Whether the text's first element is an svg element (with or without a namespace prefix),
// looking at most kSniffWindow bytes in.
bool startsWithSvgElement(std::string_view t);

// Inflates a whole gzip stream: TooLarge beyond `limit` bytes (or when zlib runs out of
// memory), Corrupt when it does not end properly.
Result<std::vector<std::uint8_t>> inflateGzip(Bytes in, std::uint64_t limit);

inline std::string_view asText(Bytes b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace icogen::picture::detail
