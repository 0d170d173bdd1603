// What the per-format decoders share. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "picture/picture.h"
#include "picture/result.h"

namespace icogen::picture {
struct IconDirectory;
}

namespace icogen::picture::detail {

using Bytes = std::span<const std::uint8_t>;

DecodeResult decodeBmp(Bytes bytes, const DecodeOptions& options);
DecodeResult decodeJpeg(Bytes bytes, const DecodeOptions& options);
DecodeResult decodePng(Bytes bytes, const DecodeOptions& options);
DecodeResult decodeGif(Bytes bytes, const DecodeOptions& options);
DecodeResult decodeIcoCur(Bytes bytes, const DecodeOptions& options, Kind kind);
DecodeResult decodePcx(Bytes bytes, const DecodeOptions& options);
DecodeResult decodeSvg(Bytes bytes, const DecodeOptions& options);
DecodeResult decodeIcns(Bytes bytes, const DecodeOptions& options);

// .icns files entry by entry (icon_directory.h answers for them through these).
IconDirectory listIcnsEntries(Bytes bytes);
DecodeResult decodeIcnsEntry(Bytes bytes, std::uint32_t index, const DecodeOptions& options);

// Whether the bytes start as an .icns file: 'icns' and a length that holds at least its header.
bool sniffIcns(Bytes bytes);

// What a PNG file's IHDR says, for the icon formats that store PNG images: its size and bits a
// pixel, when the header is all there (`complete`).
struct PngHeader {
    bool complete = false;
    std::uint64_t width = 0, height = 0;
    std::uint32_t bitsPerPixel = 0;
};
// None when the bytes do not start with the PNG signature.
std::optional<PngHeader> readPngHeader(Bytes bytes);

// Whether the bytes are SVG text, or gzip-compressed SVG text. Throws nothing.
bool sniffSvg(Bytes bytes);

// Fails TooLarge when a declared size is beyond the limits (or zero: Corrupt), checked in 64 bits.
Check checkSize(std::uint64_t width, std::uint64_t height, const Limits& limits);

// Runs one public call (decodePicture, decodeIconEntry, listIconEntries, SvgDocument's open and
// render) and is the one place that catches running out of memory: an allocation that fails, or
// a size too large to hold, anywhere below ends the call as TooLarge. Decoders below it catch
// nothing. No exception crosses a C library's frame on its way up: the callbacks libpng, libjpeg
// and giflib call allocate nothing, and a longjmp never jumps over a C++ frame that owns
// anything (see png.cpp and jpeg/jpeg.cpp).
template <typename Call>
auto runGuarded(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return fail(Failure::TooLarge, "out of memory");
}

}  // namespace icogen::picture::detail
