/*
 * Builds at compile time one byte table holding three blank ICO files back to back: a 16-pixel
 * image, a 32-pixel image, and both together. Their headers are written and every pixel and mask
 * byte is zero. The fill functions copy a template and drop ready-made bottom-up rows into it.
 * patchWorkIcon edits one pixel of a one-image file in place, and putImageBlocks copies one-image
 * blocks into a two-image file.
 */
#include "icon/icon_file.h"

#include <algorithm>

#include "icon/byte_writer.h"

namespace icogen::icon {
namespace {

using Block = std::array<std::uint8_t, iconTemplatesSize>;

// ICONDIRENTRY: width, height, no palette, planes and bit count 0 (the depth is stated only in
// the BITMAPINFOHEADER), the image block's length and offset.
constexpr void putEntry(Block& b, std::size_t fileStart, const ImageLayout& image) {
    // Colour count, reserved, planes and bit count stay zero from the zeroed table.
    const std::size_t e = fileStart + image.entry;
    b[e] = static_cast<std::uint8_t>(image.width);
    b[e + 1] = static_cast<std::uint8_t>(image.width);
    storeBytes<4>(b.data() + e + 8, static_cast<std::uint32_t>(image.blockSize));
    storeBytes<4>(b.data() + e + 12, static_cast<std::uint32_t>(image.block));
}

// BITMAPINFOHEADER of an uncompressed 24-bit image; the height counts XOR bitmap and AND mask.
constexpr void putInfoHeader(Block& b, std::size_t fileStart, const ImageLayout& image) {
    const std::size_t h = fileStart + image.block;
    const auto w = static_cast<std::uint32_t>(image.width);
    storeBytes<4>(b.data() + h, 40);
    storeBytes<4>(b.data() + h + 4, w);
    storeBytes<4>(b.data() + h + 8, 2 * w);
    storeBytes<2>(b.data() + h + 12, 1);
    storeBytes<2>(b.data() + h + 14, 24);
    // Pixel rows of 3·w bytes need no padding for 16 or 32, while each mask row is padded to four
    // bytes: 16 gives 768 + 64 = 832, 32 gives 3072 + 128 = 3200.
    storeBytes<4>(b.data() + h + 20, w * w * 3 + w * 4);
}

constexpr void putDirectory(Block& b, std::size_t fileStart, std::uint16_t count) {
    // Type 1 marks an icon file; the reserved word stays zero.
    storeBytes<2>(b.data() + fileStart + 2, 1);
    storeBytes<2>(b.data() + fileStart + 4, count);
}

constexpr Block buildTemplates() {
    Block b{};
    putDirectory(b, 0, 1);
    putEntry(b, 0, layout16);
    putInfoHeader(b, 0, layout16);

    putDirectory(b, template16Size, 1);
    putEntry(b, template16Size, layout32);
    putInfoHeader(b, template16Size, layout32);

    constexpr std::size_t dual = template16Size + template32Size;
    putDirectory(b, dual, 2);
    putEntry(b, dual, layoutDual16);
    putEntry(b, dual, layoutDual32);
    putInfoHeader(b, dual, layoutDual16);
    putInfoHeader(b, dual, layoutDual32);
    return b;
}

constexpr std::size_t dualStart = template16Size + template32Size;
// The three templates exactly fill the table, so the subspans below cover it without gap or
// overlap.
static_assert(dualStart + templateDualSize == iconTemplatesSize);

void copyRows(ByteBuffer& file, std::size_t at, std::span<const std::uint8_t> rows,
              std::size_t expected) {
    // Rows of any other length are ignored, leaving the template's pixels.
    if (rows.size() == expected) std::copy(rows.begin(), rows.end(), file.begin() + at);
}

}  // namespace

constinit const std::array<std::uint8_t, iconTemplatesSize> iconTemplates = buildTemplates();

std::span<const std::uint8_t> template16() {
    return std::span(iconTemplates).subspan(0, template16Size);
}
std::span<const std::uint8_t> template32() {
    return std::span(iconTemplates).subspan(template16Size, template32Size);
}
std::span<const std::uint8_t> templateDual() {
    return std::span(iconTemplates).subspan(dualStart, templateDualSize);
}

// Rows run bottom-up, three bytes a pixel: at width 16, column 2 of the top row is at xorBitmap +
// 15·48 + 6.
std::size_t pixelAddress(const ImageLayout& image, int c, int r) {
    const auto w = static_cast<std::size_t>(image.width);
    return image.xorBitmap + (w - 1 - static_cast<std::size_t>(r)) * 3 * w +
           3 * static_cast<std::size_t>(c);
}

MaskBit maskBitAddress(const ImageLayout& image, int c, int r) {
    const auto w = static_cast<std::size_t>(image.width);
    // Four mask bytes a row, bottom-up too; column 10 is byte 1 of its row, value 0x80 >> 2 =
    // 0x20.
    const std::size_t row = image.andMask + (w - 1 - static_cast<std::size_t>(r)) * 4;
    return {row + static_cast<std::size_t>(c / 8), static_cast<std::uint8_t>(0x80u >> (c % 8))};
}

// For 1-based column x in 1..32, gives the bit's number when the row's four bytes are read as a
// little-endian 32-bit value: x=1 gives 7, x=9 gives 15, x=32 gives 24.
int maskRowBit(int x) {
    // Byte k of the row covers columns 8k+1..8k+8, its top bit being the leftmost of them.
    if (x <= 8) return 8 - x;
    if (x <= 16) return 24 - x;
    if (x <= 24) return 40 - x;
    return 56 - x;
}

ByteBuffer fillTemplate16(std::span<const std::uint8_t> pixels16) {
    ByteBuffer file(template16().begin(), template16().end());
    copyRows(file, layout16.xorBitmap, pixels16, pixelRows16Size);
    return file;
}

ByteBuffer fillTemplate32(std::span<const std::uint8_t> pixels32) {
    ByteBuffer file(template32().begin(), template32().end());
    copyRows(file, layout32.xorBitmap, pixels32, pixelRows32Size);
    return file;
}

ByteBuffer fillTemplateDual(std::span<const std::uint8_t> pixels16,
                            std::span<const std::uint8_t> pixels32) {
    ByteBuffer file(templateDual().begin(), templateDual().end());
    copyRows(file, layoutDual16.xorBitmap, pixels16, pixelRows16Size);
    copyRows(file, layoutDual32.xorBitmap, pixels32, pixelRows32Size);
    return file;
}

void patchWorkIcon(ByteBuffer& workIcon, IconSize size, int x, int y, bool transparent,
                   Color color) {
    const ImageLayout& image = oneImageLayout(size);
    // x and y are 1-based, y from the top; a wrong-length file or an off-image point changes
    // nothing.
    if (workIcon.size() != oneImageFileSize(size) || x < 1 || x > image.width || y < 1 ||
        y > image.width)
        return;

    const std::size_t p = pixelAddress(image, x - 1, y - 1);
    if (!transparent) {
        workIcon[p] = static_cast<std::uint8_t>(blueOf(color));
        workIcon[p + 1] = static_cast<std::uint8_t>(greenOf(color));
        workIcon[p + 2] = static_cast<std::uint8_t>(redOf(color));
        return;  // a colour never clears a mask bit
    }
    std::copy(transparentFill.begin(), transparentFill.end(), workIcon.begin() + p);
    const MaskBit bit = maskBitAddress(image, x - 1, y - 1);
    // A set AND-mask bit makes the pixel transparent.
    workIcon[bit.byte] |= bit.value;
}

bool isTwoImageFile(std::span<const std::uint8_t> bytes) {
    const auto dual = templateDual();
    // ICONDIR and both ICONDIRENTRYs: everything before the first image block.
    const auto directory = static_cast<std::ptrdiff_t>(layoutDual16.block);
    // Only size and directory must match; pixel and mask bytes may be anything.
    return bytes.size() == templateDualSize &&
           std::equal(dual.begin(), dual.begin() + directory, bytes.begin());
}

void putImageBlocks(ByteBuffer& dual, std::span<const std::uint8_t> icon16,
                    std::span<const std::uint8_t> icon32) {
    // Anything else is first replaced by the blank two-image file.
    if (!isTwoImageFile(dual)) dual.assign(templateDual().begin(), templateDual().end());
    // A one-image file's block is its last blockSize bytes; inputs of the wrong length are
    // skipped.
    if (icon16.size() == template16Size) {
        auto block = icon16.last(layout16.blockSize);
        std::copy(block.begin(), block.end(), dual.begin() + layoutDual16.block);
    }
    if (icon32.size() == template32Size) {
        auto block = icon32.last(layout32.blockSize);
        std::copy(block.begin(), block.end(), dual.begin() + layoutDual32.block);
    }
}

}  // namespace icogen::icon
