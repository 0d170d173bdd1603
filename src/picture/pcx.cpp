// PCX files: a 128-byte header, run-length encoded scan lines and, for 256 colours, a palette
// at the end of the file. Read are 8-bit pictures with one plane and 1-bit black-and-white ones.
//
// Hand-written because no image library the decoder links reads PCX (gdk-pixbuf has no PCX
// loader; ImageMagick would be a whole toolkit for one small format). Files that need it:
// tests/data/corpus/image-extras/pcx/256-palette.pcx, pillow/pil184.pcx, pillow/odd_stride.pcx.
#include <algorithm>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {
namespace {

constexpr std::uint64_t kHeaderSize = 128;
constexpr std::uint64_t kPaletteSize = 769;  // the 0x0C marker and 256 RGB triples

}  // namespace

DecodeResult decodePcx(Bytes bytes, const DecodeOptions& options) {
    // A lone 0x0A first byte says little; bytes that do not even look like a PCX header are
    // not a picture at all.
    const auto version = readU8(bytes, 1);
    const auto encoding = readU8(bytes, 2);
    if (!version || !encoding || !startsWith(bytes, {0x0A}))
        return fail(Failure::NotAPicture, "no PCX header");
    if ((*version != 0 && *version != 2 && *version != 3 && *version != 4 && *version != 5) ||
        *encoding > 1)
        return fail(Failure::NotAPicture, detailf("PCX version %u with encoding %u",
                                                  unsigned{*version}, unsigned{*encoding}));
    if (bytes.size() < kHeaderSize) return fail(Failure::Corrupt, "header cut short");

    ByteReader r(bytes, 3);
    const std::uint8_t bitsPerPixel = r.u8();
    const std::uint16_t xMin = r.u16();
    const std::uint16_t yMin = r.u16();
    const std::uint16_t xMax = r.u16();
    const std::uint16_t yMax = r.u16();
    r.seek(65);
    const std::uint8_t planes = r.u8();
    const std::uint16_t bytesPerLine = r.u16();
    if (!r.ok()) return fail(Failure::Corrupt, "header cut short");

    const bool eightBit = bitsPerPixel == 8 && planes == 1;
    const bool oneBit = bitsPerPixel == 1 && planes == 1;
    if (*encoding != 1) return fail(Failure::Unsupported, "uncompressed data");
    if (!(eightBit || oneBit))
        return fail(Failure::Unsupported, detailf("%u bits per pixel in %u planes",
                                                  unsigned{bitsPerPixel}, unsigned{planes}));

    if (xMax < xMin || yMax < yMin)
        return fail(Failure::Corrupt, detailf("window from %u,%u to %u,%u", unsigned{xMin},
                                              unsigned{yMin}, unsigned{xMax}, unsigned{yMax}));
    const std::uint64_t width = std::uint64_t{xMax} - xMin + 1;
    const std::uint64_t height = std::uint64_t{yMax} - yMin + 1;
    if (const Check size = checkSize(width, height, options.limits); !size) return size.failed();
    // Each scan line must hold the row's pixels; what lies beyond them is padding.
    const std::uint64_t rowBytes = (width * bitsPerPixel + 7) / 8;
    if (bytesPerLine < rowBytes)
        return fail(Failure::Corrupt,
                    detailf("%u bytes per line for %llu pixels", unsigned{bytesPerLine},
                            static_cast<unsigned long long>(width)));

    std::vector<std::uint32_t> palette(256, 0xFF000000);
    std::uint64_t dataEnd = bytes.size();
    if (eightBit) {
        if (bytes.size() < kHeaderSize + kPaletteSize)
            return fail(Failure::Corrupt, "no room for the 256-colour palette");
        const std::uint64_t at = bytes.size() - kPaletteSize;
        // Red, green, blue: big-endian 0xRRGGBB.
        ByteReader p(bytes, at, std::endian::big);
        if (p.u8() != 0x0C) return fail(Failure::Corrupt, "no 256-colour palette at the end");
        for (std::uint64_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | p.u24();
        dataEnd = at;
    } else {
        palette[1] = 0xFFFFFFFF;
    }
    const Bytes data = bytes.subspan(kHeaderSize, dataEnd - kHeaderSize);

    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    RowReducer reducer(w, h, options.sizeHint, /*weightByAlpha=*/false);
    std::vector<std::uint8_t> line(bytesPerLine);
    std::vector<std::uint32_t> row(w);
    // Runs may carry over from one scan line into the next, so the data is one stream.
    ByteReader in(data);
    std::uint8_t runValue = 0;
    std::uint64_t runLeft = 0;
    std::uint32_t y = 0;
    for (; y < h; ++y) {
        std::uint64_t filled = 0;
        while (filled < bytesPerLine) {
            if (runLeft > 0) {
                const std::uint64_t n = std::min<std::uint64_t>(runLeft, bytesPerLine - filled);
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), n, runValue);
                filled += n;
                runLeft -= n;
                continue;
            }
            if (in.atEnd()) break;
            const std::uint8_t b = in.u8();
            if ((b & 0xC0) == 0xC0) {
                if (in.atEnd()) break;
                runValue = in.u8();
                runLeft = b & 0x3F;
            } else {
                line[filled++] = b;
            }
        }
        if (filled < bytesPerLine) break;  // the data ended inside this line
        if (eightBit) {
            for (std::uint32_t x = 0; x < w; ++x) row[x] = palette[line[x]];
        } else {
            for (std::uint32_t x = 0; x < w; ++x)
                row[x] = palette[(line[x / 8] >> (7 - x % 8)) & 1];
        }
        reducer.pushRow(y, row.data());
    }
    if (y == 0) return fail(Failure::Corrupt, "data ends before the first line");

    // Lines the data never reached are black.
    return makePicture(Kind::Pcx, w, h, reducer.outWidth(), reducer.outHeight(),
                       reducer.finish(0xFF000000), AlphaUse::Opaque);
}

}  // namespace icogen::picture::detail
