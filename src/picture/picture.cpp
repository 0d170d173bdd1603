#include "picture/picture.h"

#include "picture/byte_reader.h"
#include "picture/decoders.h"

namespace icogen::picture {

std::optional<Kind> sniffKind(std::span<const std::uint8_t> b) {
    const auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
        return detail::startsWith(b, prefix);
    };
    if (starts({'B', 'M'})) return Kind::Bmp;
    if (starts({0xFF, 0xD8})) return Kind::Jpeg;
    if (starts({0x89, 'P', 'N', 'G'})) return Kind::Png;
    if (starts({0x00, 0x00, 0x01, 0x00})) return Kind::Ico;
    if (starts({0x00, 0x00, 0x02, 0x00})) return Kind::Cur;
    if (detail::sniffIcns(b)) return Kind::Icns;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return Kind::Gif;
    // SVG is text; a file that starts with a line feed may be SVG rather than PCX (whose
    // second byte, the version, is never a space, a line feed or '<').
    if (detail::sniffSvg(b)) return Kind::Svg;
    if (starts({0x0A})) return Kind::Pcx;
    return std::nullopt;
}

namespace {

DecodeResult decodeKind(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    const auto kind = sniffKind(bytes);
    if (!kind) return fail(Failure::NotAPicture);
    switch (*kind) {
        case Kind::Bmp:
            return detail::decodeBmp(bytes, options);
        case Kind::Jpeg:
            return detail::decodeJpeg(bytes, options);
        case Kind::Png:
            return detail::decodePng(bytes, options);
        case Kind::Gif:
            return detail::decodeGif(bytes, options);
        case Kind::Ico:
        case Kind::Cur:
            return detail::decodeIcoCur(bytes, options, *kind);
        case Kind::Pcx:
            return detail::decodePcx(bytes, options);
        case Kind::Svg:
            return detail::decodeSvg(bytes, options);
        case Kind::Icns:
            return detail::decodeIcns(bytes, options);
    }
    return fail(Failure::NotAPicture);
}

}  // namespace

DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    return detail::runGuarded([&] { return decodeKind(bytes, options); });
}

std::string_view failureName(Failure failure) {
    switch (failure) {
        case Failure::NotAPicture:
            return "not a picture";
        case Failure::Corrupt:
            return "corrupt";
        case Failure::Unsupported:
            return "unsupported variant";
        case Failure::TooLarge:
            return "too large";
    }
    return "unknown";
}

namespace detail {

Check checkSize(std::uint64_t width, std::uint64_t height, const Limits& limits) {
    if (width == 0 || height == 0) return fail(Failure::Corrupt);
    if (width > limits.maxSide || height > limits.maxSide) return fail(Failure::TooLarge);
    if (width * height > limits.maxPixels) return fail(Failure::TooLarge);
    return {};
}

}  // namespace detail

std::string_view kindName(Kind kind) {
    switch (kind) {
        case Kind::Bmp:
            return "BMP";
        case Kind::Jpeg:
            return "JPEG";
        case Kind::Png:
            return "PNG";
        case Kind::Gif:
            return "GIF";
        case Kind::Ico:
            return "ICO";
        case Kind::Cur:
            return "CUR";
        case Kind::Pcx:
            return "PCX";
        case Kind::Svg:
            return "SVG";
        case Kind::Icns:
            return "ICNS";
    }
    return "picture";
}

}  // namespace icogen::picture
