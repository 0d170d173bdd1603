/*
 * Builds modern multi-size icon files in memory. writeModernIcon first checks the sides with
 * checkIconSides and each image's pixel count. It then sorts pointers to the images by side and
 * makes one block per image: a PNG from encodePng, or a bitmap from bitmapImageBlock. Last it
 * writes the directory, one entry per block with running offsets, followed by the blocks in the
 * same order. A failure comes back as an IconError with empty bytes, and iconErrorName turns that
 * error into text.
 */
#include "icon/modern_icon.h"

#include <algorithm>
#include <new>

#include "icon/byte_writer.h"
#include "icon/png_image.h"

namespace icogen::icon {
namespace {

// The directory header is three 16-bit fields (reserved, type, count), each entry is 16 bytes, and
// a BITMAPINFOHEADER is 40.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

}  // namespace

std::string_view iconErrorName(IconError error) {
    switch (error) {
        case IconError::NoImages:
            return "no sizes";
        case IconError::SideOutOfRange:
            return "a size outside 1 to 256";
        case IconError::SideNotInIcns:
            return "a size an .icns file has no place for";
        case IconError::DuplicateSide:
            return "a size given twice";
        case IconError::WrongPixelCount:
            return "an image without side x side pixels";
        case IconError::PngFailed:
            return "a PNG image could not be stored";
        case IconError::OutOfMemory:
            return "out of memory";
    }
    // Reached only for a value outside the enumerators, such as one cast from a raw byte.
    return "unknown";
}

std::optional<IconError> checkIconSides(std::span<const std::uint32_t> sides) {
    if (sides.empty()) return IconError::NoImages;
    // Indexed by the side itself, so 257 flags cover sides 0 to 256.
    std::vector<bool> seen(kMaxIconSide + 1, false);
    for (const std::uint32_t side : sides) {
        // The range check must come first: it keeps the seen[side] lookup below inside the vector.
        if (side == 0 || side > kMaxIconSide) return IconError::SideOutOfRange;
        if (seen[side]) return IconError::DuplicateSide;
        seen[side] = true;
    }
    return std::nullopt;
}

ByteBuffer bitmapImageBlock(const IconImage& image) {
    const std::uint32_t side = image.side;
    const std::size_t pixelBytes = std::size_t{side} * side * 4;
    // Mask rows are padded to 32 bits: side 16 gives (16 + 31) / 32 * 4 = 4 bytes a row, side 48
    // gives 8.
    const std::size_t maskStride = (std::size_t{side} + 31) / 32 * 4;
    const std::size_t maskBytes = maskStride * side;
    ByteBuffer b;
    b.reserve(kInfoHeaderSize + pixelBytes + maskBytes);
    ByteWriter header(b);
    header.u32(kInfoHeaderSize);
    header.u32(side);
    header.u32(2 * side);  // the XOR bitmap and the AND mask together
    header.u16(1);         // planes
    header.u16(32);        // bits a pixel
    header.u32(0);         // uncompressed
    // The size of the image data: the XOR bitmap and the AND mask.
    header.u32(static_cast<std::uint32_t>(pixelBytes + maskBytes));
    header.zeros(16);  // resolution, colours used and important
    // Zero-filling matters for the mask, whose bits are only ever ORed in below.
    b.resize(kInfoHeaderSize + pixelBytes + maskBytes, 0);

    std::size_t at = kInfoHeaderSize;
    const std::size_t maskAt = kInfoHeaderSize + pixelBytes;
    for (std::uint32_t stored = 0; stored < side; ++stored) {
        // Stored row 0 is the image's bottom row: for side 16, stored 0 reads y = 15.
        const std::uint32_t y = side - 1 - stored;  // rows are stored bottom-up
        const std::uint32_t* row = image.pixels.data() + std::size_t{y} * side;
        std::uint8_t* mask = b.data() + maskAt + std::size_t{stored} * maskStride;
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t p = row[x];
            // A 0xAARRGGBB value written low byte first gives B, G, R, A in file order.
            b[at++] = static_cast<std::uint8_t>(p);
            b[at++] = static_cast<std::uint8_t>(p >> 8);
            b[at++] = static_cast<std::uint8_t>(p >> 16);
            b[at++] = static_cast<std::uint8_t>(p >> 24);
            // Alpha below 128 sets the AND bit, with the leftmost pixel in the high bit: x = 9
            // sets 0x40 in mask byte 1.
            if ((p >> 24) < 128) mask[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return b;
}

ModernIconResult writeModernIcon(std::span<const IconImage> images, bool allPng) {
    ModernIconResult result;
    std::vector<std::uint32_t> sides;
    for (const IconImage& im : images) sides.push_back(im.side);
    if (const auto bad = checkIconSides(sides)) {
        result.error = bad;
        return result;
    }
    for (const IconImage& im : images) {
        // Checked only after the sides pass, so each side here is 1 to 256.
        if (im.pixels.size() != std::uint64_t{im.side} * im.side) {
            result.error = IconError::WrongPixelCount;
            return result;
        }
    }

    // Sorting pointers leaves the caller's span untouched, and blocks[i] then matches order[i].
    // Equal sides cannot occur because duplicates were rejected.
    std::vector<const IconImage*> order;
    for (const IconImage& im : images) order.push_back(&im);
    std::sort(order.begin(), order.end(),
              [](const IconImage* a, const IconImage* b) { return a->side < b->side; });

    try {
        std::vector<ByteBuffer> blocks;
        for (const IconImage* im : order) {
            if (allPng || im->side == kMaxIconSide) {
                // Uses the default options (Fast effort). An empty result is how encodePng reports
                // failure.
                blocks.push_back(encodePng(im->side, im->side, im->pixels));
                if (blocks.back().empty()) {
                    result.error = IconError::PngFailed;
                    return result;
                }
            } else {
                blocks.push_back(bitmapImageBlock(*im));
            }
        }

        const std::size_t count = order.size();
        // For two images the first block starts at 6 + 2 * 16 = 38.
        std::size_t total = kDirectorySize + kEntrySize * count;
        for (const ByteBuffer& block : blocks) total += block.size();
        ByteBuffer& out = result.bytes;
        out.reserve(total);
        ByteWriter file(out);
        file.u16(0);  // reserved
        file.u16(1);  // an icon, not a cursor
        file.u16(static_cast<std::uint16_t>(count));
        std::size_t offset = kDirectorySize + kEntrySize * count;
        for (std::size_t i = 0; i < count; ++i) {
            // Width and height; 0 stands for 256.
            const std::uint32_t side = order[i]->side;
            // 256 does not fit in a byte and is stated as 0, while 48 stays 48.
            const auto stated = static_cast<std::uint8_t>(side == kMaxIconSide ? 0 : side);
            file.u8(stated);
            file.u8(stated);
            file.u8(0);    // colour count
            file.u8(0);    // reserved
            file.u16(1);   // planes
            file.u16(32);  // bits a pixel
            file.u32(static_cast<std::uint32_t>(blocks[i].size()));
            file.u32(static_cast<std::uint32_t>(offset));
            offset += blocks[i].size();
        }
        for (const ByteBuffer& block : blocks) file.bytes(block);
    } catch (const std::bad_alloc&) {
        // bad_alloc can arrive partway through writing, so any partial bytes are dropped to keep
        // bytes empty on failure.
        result.bytes.clear();
        result.error = IconError::OutOfMemory;
    }
    return result;
}

}  // namespace icogen::icon
