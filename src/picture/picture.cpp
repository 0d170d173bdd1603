/*
 * Tells a picture's kind from its first bytes and hands the bytes to that kind's decoder, with the
 * whole decode run inside runGuarded. It also builds the short texts that go with a failure.
 * Detail turns each run of control characters and spaces into one space and caps the text at 200
 * bytes. detailf formats into a Detail, and checkSize turns a zero or over-limit size into a
 * Corrupt or TooLarge failure. failureName and kindName give the names people read.
 */
#include "picture/picture.h"

#include <cstdarg>
#include <cstdio>

#include "picture/byte_reader.h"
#include "picture/decoders.h"

namespace icogen::picture {

// The tests run in order and the first match wins. ICO and CUR differ only in their third byte, so
// 00 00 01 00 gives Ico and 00 00 02 00 gives Cur.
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
    // Only one byte is tested, so any input starting with a line feed that sniffSvg rejected
    // counts as PCX.
    if (starts({0x0A})) return Kind::Pcx;
    return std::nullopt;
}

namespace {

// ICO and CUR share one decoder, which is told which of the two it got through the sniffed kind.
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
    // Reached only for a Kind value outside the listed members; it keeps every path returning a
    // result.
    return fail(Failure::NotAPicture);
}

}  // namespace

DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    return detail::runGuarded([&] { return decodeKind(bytes, options); });
}

// A leading run is dropped because a space is only added after a character, so "\n  bad\tdata\n"
// becomes "bad data" once the trailing space is removed below.
Detail::Detail(std::string text) {
    std::string line;
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (control || c == ' ') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    // The cut is moved back while line[end] is a UTF-8 continuation byte (10xxxxxx). If byte 200
    // is the second byte of a two-byte character, end becomes 199 and that whole character is
    // dropped.
    if (line.size() > 200) {
        std::size_t end = 200;  // not inside a UTF-8 sequence
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
        line.resize(end);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    built_ = std::make_shared<const std::string>(std::move(line));
}

// vsnprintf truncates longer output and still ends it with a null, so at most 159 characters reach
// Detail.
Detail detailf(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Detail(std::string(text));
}

// "unknown" covers values outside the enum.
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
    const auto w = static_cast<unsigned long long>(width);
    const auto h = static_cast<unsigned long long>(height);
    if (width == 0 || height == 0)
        return fail(Failure::Corrupt, detailf("%llu x %llu pixels", w, h));
    if (width > limits.maxSide || height > limits.maxSide)
        return fail(Failure::TooLarge,
                    detailf("%llu x %llu pixels, over %u a side", w, h, limits.maxSide));
    if (width * height > limits.maxPixels)
        return fail(Failure::TooLarge, detailf("%llu x %llu pixels, over %llu in all", w, h,
                                               static_cast<unsigned long long>(limits.maxPixels)));
    return {};
}

}  // namespace detail

// "picture" covers values outside the enum.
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
