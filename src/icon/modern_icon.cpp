#include "icon/modern_icon.h"

#include <algorithm>
#include <new>

#include "icon/png_image.h"

namespace icogen::icon {
namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

void put16(ByteBuffer& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(ByteBuffer& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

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
    return "unknown";
}

std::optional<IconError> checkIconSides(std::span<const std::uint32_t> sides) {
    if (sides.empty()) return IconError::NoImages;
    std::vector<bool> seen(kMaxIconSide + 1, false);
    for (const std::uint32_t side : sides) {
        if (side == 0 || side > kMaxIconSide) return IconError::SideOutOfRange;
        if (seen[side]) return IconError::DuplicateSide;
        seen[side] = true;
    }
    return std::nullopt;
}

ByteBuffer bitmapImageBlock(const IconImage& image) {
    const std::uint32_t side = image.side;
    const std::size_t pixelBytes = std::size_t{side} * side * 4;
    const std::size_t maskStride = (std::size_t{side} + 31) / 32 * 4;
    const std::size_t maskBytes = maskStride * side;
    ByteBuffer b(kInfoHeaderSize + pixelBytes + maskBytes, 0);

    put32(b, 0, kInfoHeaderSize);
    put32(b, 4, side);
    put32(b, 8, 2 * side);  // the XOR bitmap and the AND mask together
    put16(b, 12, 1);        // planes
    put16(b, 14, 32);       // bits a pixel
    put32(b, 16, 0);        // uncompressed
    // The size of the image data: the XOR bitmap and the AND mask.
    put32(b, 20, static_cast<std::uint32_t>(pixelBytes + maskBytes));
    // Resolution, colours used and important stay 0.

    std::size_t at = kInfoHeaderSize;
    const std::size_t maskAt = kInfoHeaderSize + pixelBytes;
    for (std::uint32_t stored = 0; stored < side; ++stored) {
        const std::uint32_t y = side - 1 - stored;  // rows are stored bottom-up
        const std::uint32_t* row = image.pixels.data() + std::size_t{y} * side;
        std::uint8_t* mask = b.data() + maskAt + std::size_t{stored} * maskStride;
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t p = row[x];
            b[at++] = static_cast<std::uint8_t>(p);
            b[at++] = static_cast<std::uint8_t>(p >> 8);
            b[at++] = static_cast<std::uint8_t>(p >> 16);
            b[at++] = static_cast<std::uint8_t>(p >> 24);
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
        if (im.pixels.size() != std::uint64_t{im.side} * im.side) {
            result.error = IconError::WrongPixelCount;
            return result;
        }
    }

    std::vector<const IconImage*> order;
    for (const IconImage& im : images) order.push_back(&im);
    std::sort(order.begin(), order.end(),
              [](const IconImage* a, const IconImage* b) { return a->side < b->side; });

    try {
        std::vector<ByteBuffer> blocks;
        for (const IconImage* im : order) {
            if (allPng || im->side == kMaxIconSide) {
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
        ByteBuffer& out = result.bytes;
        out.assign(kDirectorySize + kEntrySize * count, 0);
        put16(out, 2, 1);  // an icon, not a cursor
        put16(out, 4, static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = kDirectorySize + kEntrySize * i;
            const std::uint32_t side = order[i]->side;
            out[e] = static_cast<std::uint8_t>(side == kMaxIconSide ? 0 : side);
            out[e + 1] = out[e];
            // Colour count and reserved stay 0.
            put16(out, e + 4, 1);   // planes
            put16(out, e + 6, 32);  // bits a pixel
            put32(out, e + 8, static_cast<std::uint32_t>(blocks[i].size()));
            put32(out, e + 12, static_cast<std::uint32_t>(out.size()));
            out.insert(out.end(), blocks[i].begin(), blocks[i].end());
        }
    } catch (const std::bad_alloc&) {
        result.bytes.clear();
        result.error = IconError::OutOfMemory;
    }
    return result;
}

}  // namespace icogen::icon
