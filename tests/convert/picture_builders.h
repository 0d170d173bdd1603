// Pictures and picture files made in the test itself.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "icon/icon_file.h"
#include "icon/png_image.h"
#include "picture/picture.h"

namespace icogen::convert::testing {

// A picture of w x h whose pixel (x, y) is `at(x, y)`, 0xAARRGGBB.
inline picture::Picture makePicture(std::uint32_t w, std::uint32_t h,
                                    const std::function<std::uint32_t(int, int)>& at,
                                    picture::AlphaUse use = picture::AlphaUse::Opaque,
                                    picture::Kind kind = picture::Kind::Bmp) {
    picture::Picture pic;
    pic.kind = kind;
    pic.width = pic.pixelWidth = w;
    pic.height = pic.pixelHeight = h;
    pic.alphaUse = use;
    // Pixels are stored row by row, index y * w + x, so pixel (2, 1) of a 3-wide picture sits at
    // 5; std::size_t keeps the product from wrapping in 32 bits.
    pic.pixels.resize(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            pic.pixels[std::size_t{y} * w + x] = at(static_cast<int>(x), static_cast<int>(y));
    return pic;
}

// Every pixel gets the same argb, and the kind stays Bmp.
inline picture::Picture solidPicture(std::uint32_t w, std::uint32_t h, std::uint32_t argb,
                                     picture::AlphaUse use = picture::AlphaUse::Opaque) {
    return makePicture(
        w, h, [argb](int, int) { return argb; }, use);
}

// 0xAARRGGBB of an opaque Color (0x00BBGGRR).
constexpr std::uint32_t argbOf(Color c) {
    // The alpha byte is forced to 0xFF; Color 0x00030201 (red 1, green 2, blue 3) becomes
    // 0xFF010203.
    return 0xFF000000u | static_cast<std::uint32_t>(redOf(c)) << 16 |
           static_cast<std::uint32_t>(greenOf(c)) << 8 | static_cast<std::uint32_t>(blueOf(c));
}
// This is the reverse of argbOf, except that the alpha byte is dropped.
constexpr Color colorOf(std::uint32_t argb) {
    return rgb(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
               static_cast<int>(argb & 0xFF));
}

// A PNG file of w x h whose pixel (x, y) is `at(x, y)`, 0xAARRGGBB, alpha kept.
inline ByteBuffer pngFile(int w, int h, const std::function<std::uint32_t(int, int)>& at) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(at(x, y));
    return icon::encodePng(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), pixels);
}

// A 24-bit bottom-up BMP file, written byte by byte.
inline ByteBuffer bmpFile(int w, int h, const std::function<Color(int, int)>& at) {
    // Each BMP row is padded to a multiple of 4 bytes: w = 5 gives 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    // The 54 bytes are the 14-byte file header followed by the 40-byte info header.
    const std::uint32_t size = 54 + stride * static_cast<std::uint32_t>(h);
    ByteBuffer out(size, 0);
    // This writes v little-endian into n bytes starting at offset at32.
    auto put = [&](std::size_t at32, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out[at32 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    // Compression at offset 30 stays 0, which marks the pixel data as uncompressed.
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, stride * static_cast<std::uint32_t>(h), 4);
    for (int row = 0; row < h; ++row) {
        // The file stores rows bottom-up, so the first stored row is picture row h - 1.
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const Color c = at(x, y);
            // Padding bytes after each row's pixels keep the zeros the buffer was created with.
            std::uint8_t* p = out.data() + 54 + static_cast<std::size_t>(row) * stride + 3 * x;
            // BMP pixels are stored in blue, green, red order.
            p[0] = static_cast<std::uint8_t>(blueOf(c));
            p[1] = static_cast<std::uint8_t>(greenOf(c));
            p[2] = static_cast<std::uint8_t>(redOf(c));
        }
    }
    return out;
}

}  // namespace icogen::convert::testing
