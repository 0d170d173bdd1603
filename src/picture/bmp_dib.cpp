/*
 * Reads a device-independent bitmap. readDibHeader parses a core, Windows or OS/2 v2 header,
 * checks that the bit count and compression go together, and settles the channel masks and whether
 * alpha is used. readDibPalette, dibHasAlpha and decodeDibRows work from that header.
 * decodeDibRows turns RLE or uncompressed data into ARGB rows and hands each row to the sink in
 * one reused buffer, so the sink must take what it needs before it returns.
 */
#include "picture/bmp_dib.h"

#include <algorithm>
#include <bit>

#include "picture/byte_reader.h"

namespace icogen::picture::detail {
namespace {

// Values of the compression field.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;  // Huffman 1D in OS/2 v2 files
constexpr std::uint32_t kJpeg = 4;       // RLE24 in OS/2 v2 files
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitfields = 6;
constexpr std::uint32_t kCmyk = 11;
constexpr std::uint32_t kCmykRle8 = 12;
constexpr std::uint32_t kCmykRle4 = 13;

// Only these sizes are Windows headers; readDibHeader reads any other size from 16 to 64 as an
// OS/2 v2 header, where the compression values 3 and 4 mean other codings.
bool isWindowsHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a 16 or 32-bit pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    // The mask is shifted down to its lowest set bit to give the channel's largest value, and the
    // call scales to 255 with rounding: mask 0x7C00 gives shift 10 and max 31, and a stored 16
    // becomes (16*255+15)/31 = 132. A zero mask leaves max at 0, so that channel reads 0.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    std::uint32_t operator()(std::uint32_t v) const {
        if (max == 0) return 0;
        const std::uint64_t x = (v & mask) >> shift;
        if (max == 255) return static_cast<std::uint32_t>(x);
        // Done in 64 bits so x * 255 cannot overflow even for a full 32-bit mask.
        return static_cast<std::uint32_t>((x * 255 + max / 2) / max);
    }
};

}  // namespace

Result<DibHeader> readDibHeader(std::span<const std::uint8_t> dib) {
    const auto sizeField = readU32(dib, 0);
    if (!sizeField) return fail(Failure::Corrupt, "bitmap header cut short");
    const std::uint32_t hs = *sizeField;

    DibHeader h;
    h.headerSize = hs;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = kRgb;
    bool os2v2 = false;

    // The core header stores width and height as unsigned 16-bit values, so it is always
    // bottom-up. It has no compression or colour count, so those keep RGB and 0.
    if (hs == 12) {
        ByteReader r(dib, 4);
        width = r.u16();
        height = r.u16();
        r.u16();  // planes
        h.bitCount = r.u16();
        if (!r.ok()) return fail(Failure::Corrupt, "bitmap header cut short");
        h.coreHeader = true;
    } else if (isWindowsHeaderSize(hs) || (hs >= 16 && hs <= 64)) {
        // The whole declared header must be present, and fields are read only as far as it
        // reaches: a 16-byte OS/2 header gives width, height, planes and bit count, and its
        // compression stays RGB.
        if (dib.size() < hs) return fail(Failure::Corrupt, "bitmap header cut short");
        os2v2 = !isWindowsHeaderSize(hs);
        ByteReader r(dib, 4);
        width = r.i32();
        height = r.i32();
        r.u16();  // planes
        h.bitCount = r.u16();
        if (hs >= 20) compression = r.u32();
        if (hs >= 24) h.sizeImage = r.u32();
        if (hs >= 36) {
            r.skip(8);  // resolution
            h.colorsUsed = r.u32();
        }
        if (!r.ok()) return fail(Failure::Corrupt, "bitmap header cut short");
    } else {
        return fail(Failure::Corrupt, detailf("bitmap header of an undefined size %u", hs));
    }

    // Width must be positive; a negative height marks a top-down bitmap, and zero is rejected.
    if (width <= 0 || height == 0)
        return fail(Failure::Corrupt,
                    detailf("width %lld and height %lld", static_cast<long long>(width),
                            static_cast<long long>(height)));
    h.width = static_cast<std::uint64_t>(width);
    h.topDown = height < 0;
    // Height is held in 64 bits, so negating the smallest 32-bit value gives 2147483648 instead of
    // overflowing.
    h.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
    h.masksEnd = hs;

    const std::uint16_t bits = h.bitCount;
    // "16 bits per pixel with compression 7": the pair that does not go together.
    const auto mismatch = [&](const char* what) {
        return fail(Failure::Corrupt, detailf("%u bits per pixel with %s", unsigned{bits}, what));
    };
    // Each compression value is accepted only with the bit counts it can carry. JPEG, PNG and CMYK
    // data and the OS/2 codings are unsupported, and unknown values count as corrupt.
    switch (compression) {
        case kRgb:
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
                bits != 32)
                return mismatch("no compression");
            h.coding = DibCoding::Rgb;
            break;
        case kRle8:
            if (bits != 8) return mismatch("RLE8 compression");
            h.coding = DibCoding::Rle8;
            break;
        case kRle4:
            if (bits != 4) return mismatch("RLE4 compression");
            h.coding = DibCoding::Rle4;
            break;
        case kBitfields:
        case kAlphaBitfields:
            if (os2v2) return fail(Failure::Unsupported, "OS/2 Huffman 1D compression");
            if (bits != 16 && bits != 32) return mismatch("bit field masks");
            h.coding = DibCoding::Bitfields;
            break;
        case kJpeg:  // or RLE24 in an OS/2 v2 file
            return fail(Failure::Unsupported,
                        os2v2 ? "OS/2 RLE24 compression" : "JPEG data inside the bitmap");
        case kPng:
            return fail(Failure::Unsupported, "PNG data inside the bitmap");
        case kCmyk:
        case kCmykRle8:
        case kCmykRle4:
            return fail(Failure::Unsupported, "CMYK colours");
        default:
            return fail(Failure::Corrupt,
                        detailf("%u bits per pixel with an undefined compression %u",
                                unsigned{bits}, compression));
    }
    // Compressed bitmaps are always stored bottom-up.
    if (h.topDown && (h.coding == DibCoding::Rle8 || h.coding == DibCoding::Rle4))
        return fail(Failure::Corrupt, "RLE compression in a top-down bitmap");

    // The default masks are 5-5-5 for 16 bits and 8-8-8 for 32 bits, with no alpha. Bit field
    // masks or a V4/V5 alpha mask below may replace them.
    if (bits == 16)
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    else if (bits == 32)
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};

    if (h.coding == DibCoding::Bitfields) {
        const bool withAlpha = compression == kAlphaBitfields;
        // Only a 40-byte header reaches the else branch: OS/2 v2 sizes were rejected for bit
        // fields and the other Windows sizes are 52 or more. Its three or four masks follow the
        // header, and masksEnd moves to 52 or 56.
        if (hs >= 52) {
            // The masks are part of the header (V2 and later); V3 and later carry alpha too.
            ByteReader r(dib, 40);
            h.masks = {r.u32(), r.u32(), r.u32(), 0};
            if (hs >= 56) h.masks[3] = r.u32();
            if (!r.ok()) return fail(Failure::Corrupt, "bit field masks cut short");
        } else {
            // The masks follow a 40-byte header.
            const std::uint64_t count = withAlpha ? 4 : 3;
            ByteReader r(dib, hs);
            for (std::uint64_t i = 0; i < count; ++i) h.masks[i] = r.u32();
            if (!r.ok()) return fail(Failure::Corrupt, "bit field masks cut short");
            h.masksEnd = hs + 4 * count;
        }
        // A header of 56 bytes or more supplies an alpha mask even with plain bit fields, so alpha
        // is in use whenever that mask is nonzero.
        h.useAlpha = h.masks[3] != 0;
    } else if (h.coding == DibCoding::Rgb && hs >= 108 && (bits == 16 || bits == 32)) {
        // A V4 or V5 header may name an alpha channel in the bits the colours leave unused.
        const std::uint32_t alpha = readU32(dib, 52).value_or(0);
        // The alpha mask at offset 52 is taken only when it shares no bit with the default colour
        // masks, for example 0xFF000000 for 32 bits or 0x8000 beside 5-5-5 for 16 bits.
        if (alpha != 0 && (alpha & (h.masks[0] | h.masks[1] | h.masks[2])) == 0) {
            h.masks[3] = alpha;
            h.useAlpha = true;
        }
    }
    return h;
}

std::uint64_t dibDeclaredPaletteEntries(const DibHeader& h) {
    // Core headers carry no colour count. Otherwise a stored count wins, and a count of 0 means
    // all 2^bits entries, such as 16 for 4 bits; above 8 bits nothing is declared.
    if (!h.coreHeader && h.colorsUsed != 0) return h.colorsUsed;
    if (h.bitCount <= 8) return std::uint64_t{1} << h.bitCount;
    return 0;
}

std::vector<std::uint32_t> readDibPalette(const DibHeader& h, std::span<const std::uint8_t> dib,
                                          std::uint64_t begin, std::uint64_t end) {
    if (h.bitCount > 8) return {};
    const std::uint64_t size = std::uint64_t{1} << h.bitCount;
    // The palette always has all 2^bits entries, opaque black until read, so any index a pixel can
    // hold is in range.
    std::vector<std::uint32_t> palette(size, 0xFF000000);
    const std::uint64_t entry = dibPaletteEntrySize(h);
    end = std::min<std::uint64_t>(end, dib.size());
    const std::uint64_t available = end > begin ? (end - begin) / entry : 0;
    // Reads as many entries as are declared, can be addressed and fit between begin and end: 8
    // bits with 40 bytes of 4-byte entries reads 10, and the other 246 stay black.
    const std::uint64_t count = std::min({dibDeclaredPaletteEntries(h), size, available});
    // Entries are blue, green, red (and a reserved byte): little-endian 0xRRGGBB.
    ByteReader r(dib, begin);
    for (std::uint64_t i = 0; i < count; ++i) {
        palette[i] = 0xFF000000u | r.u24();
        // Skips the rest of the entry; a fourth byte, when there is one, is never used as alpha.
        r.skip(entry - 3);
    }
    return palette;
}

bool dibHasAlpha(const DibHeader& h, std::span<const std::uint8_t> data) {
    // Only rows wholly present are scanned, and the first pixel with any alpha bit set ends the
    // scan. A picture whose alpha bits are all zero reports false.
    if (!h.useAlpha || h.masks[3] == 0) return false;
    if (h.coding != DibCoding::Rgb && h.coding != DibCoding::Bitfields) return false;
    if (h.bitCount != 16 && h.bitCount != 32) return false;
    const std::uint64_t stride = dibStride(h.width, h.bitCount);
    const std::uint64_t rows = std::min<std::uint64_t>(h.height, data.size() / stride);
    const std::uint64_t bytesPerPixel = h.bitCount / 8;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = data.data() + y * stride;
        for (std::uint64_t x = 0; x < h.width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            const std::uint32_t v = bytesPerPixel == 4 ? loadBytes<4>(p) : loadBytes<2>(p);
            if ((v & h.masks[3]) != 0) return true;
        }
    }
    return false;
}

DibRows decodeDibRows(const DibHeader& h, std::span<const std::uint32_t> palette,
                      std::span<const std::uint8_t> data, const DibRowSink& sink) {
    DibRows result;
    const auto width = static_cast<std::uint32_t>(h.width);
    const auto height = static_cast<std::uint32_t>(h.height);
    std::vector<std::uint32_t> row(width, 0);
    // Bottom-up data stores the picture's last row first: stored row 0 of a 10-row picture goes to
    // row 9.
    const auto target = [&](std::uint64_t stored) {
        return static_cast<std::uint32_t>(h.topDown ? stored : height - 1 - stored);
    };

    if (h.coding == DibCoding::Rle8 || h.coding == DibCoding::Rle4) {
        const bool rle8 = h.coding == DibCoding::Rle8;
        // Indices beyond the palette are black, as with uncompressed pixels.
        const auto colour = [&](std::uint32_t index) {
            return index < palette.size() ? palette[index] : 0xFF000000u;
        };
        std::uint64_t stored = 0;  // stored row being filled, 0 = the first in the data
        std::uint64_t x = 0;
        bool written = false;  // whether the row being filled has any pixel yet
        // A row nothing was written to goes over as a blank row, which costs the sink next to
        // nothing: a few bytes of deltas or line ends over a huge picture stay cheap.
        const auto nextRow = [&] {
            // Only a row that was written is cleared again, so a run of skipped rows never refills
            // the buffer.
            if (written) {
                sink(target(stored), row.data());
                std::fill(row.begin(), row.end(), 0u);
                written = false;
            } else {
                sink(target(stored), nullptr);
            }
            ++stored;
            ++result.delivered;
            x = 0;
        };
        ByteReader in(data);
        bool ended = false;
        // Every pass consumes at least two bytes.
        while (stored < height && in.has(2)) {
            const std::uint8_t count = in.u8();
            const std::uint8_t value = in.u8();
            if (count > 0) {
                for (std::uint32_t k = 0; k < count && x < width; ++k, ++x) {
                    // In RLE4 the two nibbles alternate, high first: count 5 with value 0x12 gives
                    // the indices 1, 2, 1, 2, 1.
                    const std::uint32_t index =
                        rle8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F);
                    row[x] = colour(index);
                    written = true;
                }
                continue;  // a run past the right edge is dropped
            }
            if (value == 0) {  // end of line
                nextRow();
            } else if (value == 1) {  // end of bitmap
                ended = true;
                break;
            } else if (value == 2) {  // delta: move right and up
                // The delta finishes dy rows first, each of which resets x to 0, and then restores
                // x to the old column plus dx; dy 0 only moves right. A column past the width
                // makes later runs write nothing until the next line end.
                if (!in.has(2)) break;
                const std::uint8_t dx = in.u8();
                const std::uint8_t dy = in.u8();
                const std::uint64_t keepX = x + dx;
                for (std::uint32_t k = 0; k < dy && stored < height; ++k) nextRow();
                x = keepX;
            } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
                const std::uint64_t n = value;
                // Escapes 0 to 2 are taken, so an absolute run has 3 to 255 pixels. In RLE4 five
                // pixels take three bytes, and an odd byte count is followed by one padding byte.
                const std::uint64_t bytes = rle8 ? n : (n + 1) / 2;
                const auto run = in.upTo(bytes);  // as much of it as the data holds
                for (std::uint64_t k = 0; k < n && x < width; ++k, ++x) {
                    const std::uint64_t byteAt = rle8 ? k : k / 2;
                    if (byteAt >= run.size()) break;
                    const std::uint8_t b = run[byteAt];
                    const std::uint32_t index = rle8 ? b : (k % 2 == 0 ? b >> 4 : b & 0x0F);
                    row[x] = colour(index);
                    written = true;
                }
                // A run cut short by the end of the data ends the decoding after drawing what it
                // had.
                if (run.size() < bytes) break;
                in.upTo(bytes & 1);  // the padding, where the data has it
            }
        }
        // Complete only with an end-of-bitmap mark or when every row was reached. In any case the
        // loop below sends the remaining rows, so on this path every row reaches the sink and
        // delivered ends equal to the height.
        result.complete = ended || stored >= height;
        // The row in progress goes over as far as it was written, the rows never reached blank.
        while (stored < height) nextRow();
        return result;
    }

    const std::uint64_t stride = dibStride(h.width, h.bitCount);
    // Only rows wholly present in the data are decoded; a partial last row and the rows after it
    // are never sent to the sink.
    const std::uint64_t fullRows = std::min<std::uint64_t>(height, data.size() / stride);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    // The common 32-bit layout needs no per-channel work.
    const bool plain32 = h.bitCount == 32 && h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 &&
                         h.masks[2] == 0x000000FF && (!h.useAlpha || h.masks[3] == 0xFF000000);
    const auto fromMasks = [&](std::uint32_t v) {
        const std::uint32_t a = h.useAlpha ? alpha(v) : 0xFF;
        return a << 24 | red(v) << 16 | green(v) << 8 | blue(v);
    };

    for (std::uint64_t stored = 0; stored < fullRows; ++stored) {
        const std::uint8_t* src = data.data() + stored * stride;
        switch (h.bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const unsigned bits = h.bitCount;
                const unsigned perByte = 8 / bits;
                const unsigned valueMask = (1u << bits) - 1;
                for (std::uint32_t x = 0; x < width; ++x) {
                    // Pixels are packed from the high bits down: at 1 bit, x = 3 gives shift 4,
                    // which is bit 4 of byte 0; at 4 bits, x = 1 gives shift 0, the low nibble.
                    const unsigned shift = 8 - bits * (x % perByte + 1);
                    const unsigned index = (src[x / perByte] >> shift) & valueMask;
                    row[x] = palette[index];
                }
                break;
            }
            case 16:
                for (std::uint32_t x = 0; x < width; ++x)
                    row[x] = fromMasks(loadBytes<2>(src + 2 * std::size_t{x}));
                break;
            case 24:
                // Blue, green, red: little-endian 0xRRGGBB.
                for (std::uint32_t x = 0; x < width; ++x)
                    row[x] = 0xFF000000u | loadBytes<3>(src + 3 * std::size_t{x});
                break;
            case 32:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t v = loadBytes<4>(src + 4 * std::size_t{x});
                    // When alpha is in use the stored top byte is kept; otherwise it is forced to
                    // 0xFF.
                    if (plain32)
                        row[x] = h.useAlpha ? v : (v | 0xFF000000u);
                    else
                        row[x] = fromMasks(v);
                }
                break;
            // Bit counts that readDibHeader never pairs with these codings end the decoding with
            // what was delivered, and the result is not complete.
            default:
                return result;
        }
        sink(target(stored), row.data());
        ++result.delivered;
    }
    result.complete = fullRows == height;
    return result;
}

}  // namespace icogen::picture::detail
