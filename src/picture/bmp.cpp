// BMP files: a 14-byte file header, then a device-independent bitmap.
#include "picture/bmp_dib.h"
#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {

namespace {
constexpr std::uint64_t kFileHeaderSize = 14;
}

DecodeResult decodeBmp(Bytes bytes, const DecodeOptions& options) {
    if (!startsWith(bytes, {'B', 'M'})) return fail(Failure::NotAPicture, "no BM signature");
    const auto pixelOffset = readU32(bytes, 10);
    if (!pixelOffset) return fail(Failure::Corrupt, "file header cut short");

    const Bytes dib = tailOf(bytes, kFileHeaderSize);
    const Result<DibHeader> parsed = readDibHeader(dib);
    if (!parsed) return parsed.failed();
    const DibHeader& h = *parsed;
    if (const Check size = checkSize(h.width, h.height, options.limits); !size)
        return size.failed();

    // The palette lies between the header (and its masks) and the pixels. A pixel offset of 0
    // means the pixels follow the declared palette.
    const std::uint64_t paletteBegin = kFileHeaderSize + h.masksEnd;
    std::uint64_t dataBegin = *pixelOffset;
    if (dataBegin == 0) {
        const std::uint64_t declared =
            std::min<std::uint64_t>(dibDeclaredPaletteEntries(h), std::uint64_t{1} << 32);
        dataBegin = paletteBegin + declared * dibPaletteEntrySize(h);
    }
    if (dataBegin < paletteBegin || dataBegin >= bytes.size())
        return fail(Failure::Corrupt,
                    detailf("pixel data offset %llu outside the file of %llu bytes",
                            static_cast<unsigned long long>(dataBegin),
                            static_cast<unsigned long long>(bytes.size())));
    // More colours than the pixels can address are accepted only when they are really there; an
    // absurd count is a broken header. A short palette is read as far as it goes.
    if (h.bitCount <= 8 && h.colorsUsed > (std::uint32_t{1} << h.bitCount) &&
        std::uint64_t{h.colorsUsed} * dibPaletteEntrySize(h) > dataBegin - paletteBegin)
        return fail(Failure::Corrupt, detailf("%u palette colours for %u bits per pixel",
                                              h.colorsUsed, unsigned{h.bitCount}));
    const auto palette = readDibPalette(h, bytes, paletteBegin, dataBegin);

    Bytes data = tailOf(bytes, dataBegin);
    // Compressed data ends where the header says, when it says so within the file.
    if ((h.coding == DibCoding::Rle8 || h.coding == DibCoding::Rle4) && h.sizeImage != 0 &&
        h.sizeImage < data.size())
        data = data.first(h.sizeImage);

    const auto width = static_cast<std::uint32_t>(h.width);
    const auto height = static_cast<std::uint32_t>(h.height);
    // BMP pictures are drawn opaque, so colours are averaged whatever their alpha; a caller
    // that draws through the alpha the header declares has them weighted by it.
    DibHeader drawn = h;
    if (options.trueAlpha && drawn.useAlpha && !dibHasAlpha(drawn, data)) drawn.useAlpha = false;
    const bool ownAlpha = options.trueAlpha && drawn.useAlpha;
    RowReducer reducer(width, height, options.sizeHint, /*weightByAlpha=*/ownAlpha);
    const DibRows rows =
        decodeDibRows(drawn, palette, data, [&](std::uint32_t y, const std::uint32_t* argb) {
            if (argb)
                reducer.pushRow(y, argb);
            else
                reducer.pushBlankRow(y);
        });
    if (rows.delivered == 0) return fail(Failure::Corrupt, "no whole row of pixel data");

    // Rows a truncated file never delivered are transparent black, like the pixels RLE skips.
    Picture picture = makePicture(Kind::Bmp, width, height, reducer.outWidth(), reducer.outHeight(),
                                  reducer.finish(0x00000000), AlphaUse::Opaque);
    picture.alphaMeaningful = drawn.useAlpha;
    return picture;
}

}  // namespace icogen::picture::detail
