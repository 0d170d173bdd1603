#include "picture/jpeg/exif_orientation.h"

#include <algorithm>

#include "picture/byte_reader.h"

namespace icogen::picture::detail {
namespace {

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kTypeShort = 3;
constexpr std::uint32_t kTypeLong = 4;

}  // namespace

int exifOrientation(std::span<const std::uint8_t> app1) {
    if (!startsWith(app1, {'E', 'x', 'i', 'f', 0, 0}) || app1.size() < 6 + 8) return 1;
    // The TIFF block: its byte order ("II" little-endian, "MM" big-endian), 42, the offset of
    // IFD0. Offsets count from the start of the block.
    const auto tiff = app1.subspan(6);
    std::endian order;
    if (startsWith(tiff, {'I', 'I'}))
        order = std::endian::little;
    else if (startsWith(tiff, {'M', 'M'}))
        order = std::endian::big;
    else
        return 1;
    ByteReader r(tiff, 2, order);
    if (r.u16() != 42) return 1;
    r.seek(r.u32());
    // At most 65,535 entries of 12 bytes, each checked against the end of the block: tag,
    // type, count, then the value itself when it fits in 4 bytes.
    const std::uint32_t entries = r.u16();
    if (!r.ok()) return 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (!r.has(12)) return 1;
        const std::uint32_t tag = r.u16();
        if (tag != kOrientationTag) {
            r.skip(10);
            continue;
        }
        const std::uint32_t type = r.u16();
        if (r.u32() < 1) return 1;  // no value
        std::uint32_t value;
        if (type == kTypeShort)
            value = r.u16();
        else if (type == kTypeLong)
            value = r.u32();
        else
            return 1;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

std::vector<std::uint32_t> orientPixels(std::vector<std::uint32_t> pixels, std::uint32_t& width,
                                        std::uint32_t& height, int orientation) {
    const std::uint32_t w = width, h = height;
    if (orientation < 2 || orientation > 8 || pixels.size() != std::size_t{w} * h) return pixels;

    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        return pixels[std::size_t{y} * w + x];
    };
    switch (orientation) {
        case 2:
            for (std::uint32_t y = 0; y < h; ++y) {
                auto row = pixels.begin() + std::ptrdiff_t(std::size_t{y} * w);
                std::reverse(row, row + w);
            }
            return pixels;
        case 3:
            std::reverse(pixels.begin(), pixels.end());
            return pixels;
        case 4:
            for (std::uint32_t y = 0; y < h / 2; ++y)
                std::swap_ranges(pixels.begin() + std::ptrdiff_t(std::size_t{y} * w),
                                 pixels.begin() + std::ptrdiff_t(std::size_t{y + 1} * w),
                                 pixels.begin() + std::ptrdiff_t(std::size_t{h - 1 - y} * w));
            return pixels;
        default:
            break;
    }

    // 5 to 8 swap the sides: the upright picture is h wide and w high. For each upright pixel
    // (ox, oy), the stored pixel it shows.
    std::vector<std::uint32_t> out(pixels.size());
    for (std::uint32_t oy = 0; oy < w; ++oy) {
        std::uint32_t* dst = out.data() + std::size_t{oy} * h;
        for (std::uint32_t ox = 0; ox < h; ++ox) {
            switch (orientation) {
                case 5:
                    dst[ox] = at(oy, ox);
                    break;
                case 6:
                    dst[ox] = at(oy, h - 1 - ox);
                    break;
                case 7:
                    dst[ox] = at(w - 1 - oy, h - 1 - ox);
                    break;
                default:
                    dst[ox] = at(w - 1 - oy, ox);
                    break;  // 8
            }
        }
    }
    width = h;
    height = w;
    return out;
}

}  // namespace icogen::picture::detail
