// Draws icogen's application icon and writes it as an icon file, byte for byte the one kept in
// src/widgets/resources/app_icon.ico; optionally also as a PNG of the same picture. For the
// desktop's icon theme it draws square PNGs of any size from the same geometry.
//
//   draw_app_icon <out.ico> [<out.png>]
//   draw_app_icon --square SIZE <out.png>
//
// The picture: a black page with a folded top-right corner and a solid band across its middle
// in which the letters I, C and O are left transparent. 28 x 32 pixels, 32 bits with alpha plus
// a 1-bit AND mask. Every pixel is sampled 4 x 4 times, so edges come out softened by alpha.
// A square of SIZE pixels scales the geometry by SIZE / 32, so the page fills the height, and
// centres it; below 32 pixels each pixel gets more samples, so that every pixel still averages
// samples a quarter of a unit apart.
//
// The icon file depends on nothing beyond the standard library and the program's byte writer:
// its bytes must not change with a library version. The PNGs are written by the program's PNG
// encoder, the squares (installed in the icon theme) as small as it makes them; only their pixels
// are fixed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon/byte_writer.h"
#include "icon/png_image.h"

namespace {

constexpr int width = 28;
constexpr int height = 32;
constexpr int samples = 4;  // per axis, at the icon's own size
constexpr int largestSquare = 1024;

// What one sample point of the picture shows.
enum class Ink { None, Black, White };

// Geometry in pixel units, y downwards; (0, 0) is the top-left corner of the top-left pixel.
constexpr double pageLeft = 3.0, pageRight = 25.0, pageTop = 1.0, pageBottom = 31.0;
constexpr double fold = 7.0;     // the folded corner's legs
constexpr double outline = 2.0;  // thickness of the page's edge
constexpr double bandLeft = 1.0, bandRight = 27.0, bandTop = 11.0, bandBottom = 22.0;

bool insideEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The letters, cut out of the band: strokes two pixels wide on whole pixels, so they stay crisp.
bool insideLetter(double x, double y) {
    constexpr double top = 13.0, bottom = 20.0, stroke = 2.0;
    if (y < top || y > bottom) return false;
    const double cy = (top + bottom) / 2, ry = (bottom - top) / 2;
    auto ring = [&](double left, double right) {
        const double cx = (left + right) / 2, rx = (right - left) / 2;
        return insideEllipse(x, y, cx, cy, rx, ry) &&
               !insideEllipse(x, y, cx, cy, rx - stroke, ry - stroke);
    };
    if (x >= 4.0 && x <= 4.0 + stroke) return true;                              // I
    if (ring(8.0, 14.0) && !(x > 11.5 && std::fabs(y - cy) < 1.5)) return true;  // C, open right
    return ring(17.0, 24.0);                                                     // O
}

Ink inkAt(double x, double y) {
    const bool inBand = x >= bandLeft && x <= bandRight && y >= bandTop && y <= bandBottom;
    if (inBand) return insideLetter(x, y) ? Ink::None : Ink::Black;

    const bool inBox = x >= pageLeft && x <= pageRight && y >= pageTop && y <= pageBottom;
    if (!inBox) return Ink::None;
    // The corner beyond the fold line from (right - fold, top) to (right, top + fold) is cut off.
    const double foldX = pageRight - fold, foldY = pageTop + fold;
    const double beyond = (x - foldX) - (y - pageTop);  // > 0 above and right of the fold line
    if (beyond > 0) return Ink::None;
    // The flap folded down over the corner, drawn solid.
    if (x >= foldX && y <= foldY) return Ink::Black;
    // The page's edge: a band `outline` wide along the four sides and along the fold line.
    const double edge = std::min(
        {x - pageLeft, pageRight - x, y - pageTop, pageBottom - y, -beyond / std::sqrt(2.0)});
    return edge < outline ? Ink::Black : Ink::White;
}

struct Pixel {
    std::uint8_t b, g, r, a;
};

// Where the geometry lands in the output: output pixel x shows geometry unit
// (x - offsetX) / scale; `samples` per axis and pixel.
struct Placement {
    int width, height;
    double scale, offsetX, offsetY;
    int samples;
};

constexpr Placement iconPlacement{width, height, 1.0, 0.0, 0.0, samples};

Placement squarePlacement(int size) {
    const double scale = size / static_cast<double>(height);
    const int perAxis = std::max(samples, (samples * height + size - 1) / size);
    return {size, size, scale, (size - width * scale) / 2, (size - height * scale) / 2, perAxis};
}

std::vector<Pixel> drawPicture(const Placement& at) {  // rows top-down
    std::vector<Pixel> out(static_cast<std::size_t>(at.width) * at.height);
    const int n = at.samples;
    for (int py = 0; py < at.height; ++py) {
        for (int px = 0; px < at.width; ++px) {
            int opaque = 0, white = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const double x = (px + (sx + 0.5) / n - at.offsetX) / at.scale;
                    const double y = (py + (sy + 0.5) / n - at.offsetY) / at.scale;
                    const Ink ink = inkAt(x, y);
                    if (ink != Ink::None) ++opaque;
                    if (ink == Ink::White) ++white;
                }
            }
            Pixel& p = out[static_cast<std::size_t>(py) * at.width + px];
            // Colour is the mean of the opaque samples (straight, not premultiplied, alpha).
            const int grey = opaque ? (white * 255 + opaque / 2) / opaque : 0;
            const int alpha = (opaque * 255 + n * n / 2) / (n * n);
            p = {static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                 static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(alpha)};
        }
    }
    return out;
}

using icogen::ByteBuffer;
using icogen::icon::ByteWriter;

ByteBuffer iconFile(const std::vector<Pixel>& picture) {
    constexpr std::uint32_t colourBytes = width * 4 * height;           // 3,584
    constexpr std::uint32_t maskStride = ((width + 31) / 32) * 4;       // 4
    constexpr std::uint32_t maskBytes = maskStride * height;            // 128
    constexpr std::uint32_t imageBytes = 40 + colourBytes + maskBytes;  // 3,752

    ByteBuffer f;
    ByteWriter out(f);
    // ICONDIR: reserved, type 1 (icon), one image.
    out.u16(0);
    out.u16(1);
    out.u16(1);
    // ICONDIRENTRY: width, height, colours, reserved, planes, bits, bytes, offset.
    out.u8(width);
    out.u8(height);
    out.u8(0);
    out.u8(0);
    out.u16(1);
    out.u16(32);
    out.u32(imageBytes);
    out.u32(22);
    // BITMAPINFOHEADER; the height counts the colour image and the mask.
    out.u32(40);
    out.u32(width);
    out.u32(height * 2);
    out.u16(1);
    out.u16(32);
    out.u32(0);  // BI_RGB
    out.u32(colourBytes + maskBytes);
    out.zeros(16);  // resolution, colours used and important
    // Colour rows bottom-up, blue, green, red, alpha.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Pixel& p = picture[static_cast<std::size_t>(y) * width + x];
            out.bytes(std::array{p.b, p.g, p.r, p.a});
        }
    }
    // AND mask rows bottom-up, 1 = fully transparent, each row padded to 4 bytes.
    for (int y = height - 1; y >= 0; --y) {
        std::array<std::uint8_t, maskStride> row{};
        for (int x = 0; x < width; ++x) {
            if (picture[static_cast<std::size_t>(y) * width + x].a == 0)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.bytes(row);
    }
    return f;
}

// The picture as a PNG; empty when the encoder fails.
ByteBuffer pngFile(const std::vector<Pixel>& picture, int w, int h,
                   icogen::icon::PngEffort effort) {
    std::vector<std::uint32_t> argb(picture.size());
    std::transform(picture.begin(), picture.end(), argb.begin(), [](const Pixel& p) {
        return std::uint32_t{p.a} << 24 | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
    });
    return icogen::icon::encodePng(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                   argb, {effort});
}

bool writeFile(const std::string& path, const ByteBuffer& bytes) {
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

int usage() {
    std::fprintf(stderr,
                 "usage: draw_app_icon <out.ico> [<out.png>]\n"
                 "       draw_app_icon --square SIZE <out.png>   (SIZE from 1 to %d)\n",
                 largestSquare);
    return 2;
}

int drawSquare(const std::string& sizeText, const char* path) {
    std::size_t used = 0;
    int size = 0;
    try {
        size = std::stoi(sizeText, &used);
    } catch (const std::exception&) {
        return usage();
    }
    if (used != sizeText.size() || size < 1 || size > largestSquare) return usage();
    const Placement at = squarePlacement(size);
    if (!writeFile(path,
                   pngFile(drawPicture(at), at.width, at.height, icogen::icon::PngEffort::Small))) {
        std::fprintf(stderr, "draw_app_icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--square")
        return argc == 4 ? drawSquare(argv[2], argv[3]) : usage();
    if (argc < 2 || argc > 3) return usage();
    const std::vector<Pixel> picture = drawPicture(iconPlacement);
    if (!writeFile(argv[1], iconFile(picture))) {
        std::fprintf(stderr, "draw_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 &&
        !writeFile(argv[2], pngFile(picture, width, height, icogen::icon::PngEffort::Fast))) {
        std::fprintf(stderr, "draw_app_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
