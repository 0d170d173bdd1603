// The PNG encoder's two efforts: every file read back by libpng's own reader (which checks every
// CRC and the zlib stream) gives exactly the pixels written, in the colour type and bit depth the
// pixels call for; the palette limits just met and just missed; `opaque` writing no alpha (RGB
// from Fast; RGB, grey or a palette without tRNS from Small) or nothing; Small files smaller than
// Fast ones.
#include "icon/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace icogen::icon {
namespace {

using Pixels = std::vector<std::uint32_t>;

struct Decoded {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    int colourType = -1, bitDepth = 0;
    bool transparencyChunk = false;
    Pixels pixels;  // 0xAARRGGBB, rows top-down
};

struct Source {
    const ByteBuffer* bytes;
    std::size_t at = 0;
};

void readFromBuffer(png_structp png, png_bytep out, std::size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (length > s->bytes->size() - s->at) png_error(png, "read past the end");
    std::memcpy(out, s->bytes->data() + s->at, length);
    s->at += length;
}

// Reads with libpng's low-level reader, every colour type expanded to 8-bit RGBA by libpng's
// exact transformations (palette and tRNS expanded, grey copied into R, G and B, alpha 255
// added where there is none).
Decoded decode(const ByteBuffer& file) {
    Decoded d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&file};
    std::vector<png_byte> rgba;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, readFromBuffer);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colourType = png_get_color_type(png, info);
    d.bitDepth = png_get_bit_depth(png, info);
    d.transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{d.width} * 4) png_error(png, "not RGBA");
    rgba.resize(std::size_t{d.width} * d.height * 4);
    rows.resize(d.height);
    for (std::uint32_t y = 0; y < d.height; ++y)
        rows[y] = rgba.data() + std::size_t{y} * d.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        d.pixels.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                           std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    d.ok = true;
    return d;
}

// A width x height image whose pixel i is colours[f(x, y) % colours.size()].
Pixels tiled(std::uint32_t w, std::uint32_t h, const Pixels& colours,
             const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& f) {
    Pixels out;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) out.push_back(colours[f(x, y) % colours.size()]);
    return out;
}

// n distinct colours: translucent and opaque ones mixed, some fully transparent with a colour
// left in them (which must survive too).
Pixels distinctColours(std::uint32_t n, bool opaque) {
    Pixels c;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t alpha = opaque ? 0xFF : (i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0 : i & 0xFF);
        c.push_back(alpha << 24 | (i * 37 & 0xFF) << 16 | (i * 11 & 0xFF) << 8 |
                    ((i >> 8) ^ (i & 0xFF)));
    }
    return c;
}

Pixels greys(std::uint32_t n, std::uint32_t alphas) {
    Pixels c;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t g = (i / alphas) * 255 / std::max(1u, (n - 1) / alphas);
        const std::uint32_t a = alphas == 1 ? 0xFF : 0xFF - (i % alphas) * 40;
        c.push_back(a << 24 | g << 16 | g << 8 | g);
    }
    return c;
}

// Smooth colour ramps with a little noise: rows that row filters predict well.
Pixels gradient(std::uint32_t w, std::uint32_t h, bool opaque) {
    Pixels out;
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t n = noise >> 29;  // 0..7
            const std::uint32_t r = (x * 255 / w + n) & 0xFF, g = (y * 255 / h) & 0xFF,
                                b = ((x + y) * 127 / (w + h) + n) & 0xFF;
            const std::uint32_t a = opaque ? 0xFF : (x * 3 + y) & 0xFF;
            out.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return out;
}

struct Case {
    std::string name;
    std::uint32_t width, height;
    Pixels pixels;
    PngOptions options;
    int colourType, bitDepth;
    bool transparencyChunk;
};

// Above 256 x 256 pixels a picture that fits a palette is always written with one; at or below,
// Small also tries it without and keeps the smaller file, so those cases accept either (-1).
constexpr std::uint32_t kW = 301, kH = 300;

std::vector<Case> cases() {
    constexpr PngOptions fast{PngEffort::Fast, false}, fastOpaque{PngEffort::Fast, true};
    constexpr PngOptions small{PngEffort::Small, false}, smallOpaque{PngEffort::Small, true};
    const auto stripes = [](std::uint32_t x, std::uint32_t y) { return x * 7 + y * 3; };
    const auto each = [](std::uint32_t x, std::uint32_t y) { return y * kW + x; };
    const auto big = [&](const Pixels& colours) { return tiled(kW, kH, colours, each); };
    return {
        {"fast keeps RGBA", 37, 23, gradient(37, 23, false), fast, 6, 8, false},
        {"fast opaque writes RGB", 37, 23, gradient(37, 23, true), fastOpaque, 2, 8, false},
        {"two colours: 1-bit palette", kW, kH, big(distinctColours(2, false)), small, 3, 1, true},
        {"four colours: 2-bit palette", kW, kH, big(distinctColours(4, false)), small, 3, 2, true},
        {"16 colours: 4-bit palette", kW, kH, big(distinctColours(16, false)), small, 3, 4, true},
        {"17 colours: 8-bit palette", kW, kH, big(distinctColours(17, false)), small, 3, 8, true},
        {"256 colours just fit a palette", kW, kH, big(distinctColours(256, false)), small, 3, 8,
         true},
        {"opaque palette has no tRNS", kW, kH, big(distinctColours(256, true)), small, 3, 8, false},
        {"257 colours with alpha: RGBA", kW, kH, big(distinctColours(257, false)), small, 6, 8,
         false},
        {"257 opaque colours: RGB", kW, kH, big(distinctColours(257, true)), small, 2, 8, false},
        {"258 greys with alpha: grey and alpha", kW, kH, big(greys(258, 2)), small, 4, 8, false},
        {"opaque grey, 17 levels: grey", kW, kH, big(greys(17, 1)), small, 0, 8, false},
        {"opaque grey, 16 levels: 4-bit palette", kW, kH, big(greys(16, 1)), small, 3, 4, false},
        {"small, few colours: either way", 13, 7, tiled(13, 7, distinctColours(5, false), stripes),
         small, -1, -1, false},
        {"small, 256 colours: either way", 31, 17,
         tiled(31, 17, distinctColours(256, false), [](auto x, auto y) { return y * 31 + x; }),
         small, -1, -1, false},
        {"opaque asked, two colours: 1-bit palette without tRNS", kW, kH,
         big(distinctColours(2, true)), smallOpaque, 3, 1, false},
        {"opaque asked, grey: grey", kW, kH, big(greys(17, 1)), smallOpaque, 0, 8, false},
        {"opaque asked, many colours: RGB", kW, kH, big(distinctColours(257, true)), smallOpaque, 2,
         8, false},
        {"1x1 transparent", 1, 1, {0x00000000}, small, -1, -1, false},
        {"1x1 opaque asked", 1, 1, {0xFF102030}, smallOpaque, -1, -1, false},
        {"1x1 fast", 1, 1, {0x80102030}, fast, 6, 8, false},
        {"1024x1024 RGBA ramps", 1024, 1024, gradient(1024, 1024, false), small, 6, 8, false},
        {"1024x1024 fast", 1024, 1024, gradient(1024, 1024, false), fast, 6, 8, false},
    };
}

TEST(PngImage, EveryEffortAndColourTypeReadsBackAsThePixelsWritten) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const ByteBuffer file = encodePng(c.width, c.height, c.pixels, c.options);
        ASSERT_FALSE(file.empty());
        const Decoded d = decode(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        if (c.options.opaque) {  // no alpha channel, no tRNS
            EXPECT_TRUE(d.colourType == 0 || d.colourType == 2 || d.colourType == 3);
            EXPECT_FALSE(d.transparencyChunk);
        }
        if (c.colourType >= 0) {
            EXPECT_EQ(d.colourType, c.colourType);
            EXPECT_EQ(d.bitDepth, c.bitDepth);
            EXPECT_EQ(d.transparencyChunk, c.transparencyChunk);
        }
        EXPECT_TRUE(d.pixels == c.pixels) << "the pixels read back differ";
    }
}

TEST(PngImage, OpaqueRefusesPixelsThatAreNotOpaqueInEitherEffort) {
    Pixels pixels = gradient(16, 16, true);
    pixels[200] = 0xFE000000 | (pixels[200] & 0xFFFFFF);
    for (const PngEffort effort : {PngEffort::Fast, PngEffort::Small}) {
        EXPECT_TRUE(encodePng(16, 16, pixels, {effort, true}).empty());
        EXPECT_FALSE(encodePng(16, 16, pixels, {effort, false}).empty());
    }
}

TEST(PngImage, SizesThatDoNotMatchThePixelsGiveNothing) {
    for (const PngEffort effort : {PngEffort::Fast, PngEffort::Small}) {
        EXPECT_TRUE(encodePng(2, 2, Pixels(3), {effort}).empty());
        EXPECT_TRUE(encodePng(0, 0, {}, {effort}).empty());
        EXPECT_TRUE(encodePng(0, 4, Pixels(0), {effort}).empty());
    }
}

// The point of Small: a logo with flat colours and soft edges, and smooth ramps, each come out
// well below Fast's size.
TEST(PngImage, SmallIsSmallerThanFastOnLogosAndRamps) {
    const std::uint32_t side = 192;
    Pixels disc(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            const double edge = std::clamp(side * 0.4 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            disc[std::size_t{y} * side + x] =
                static_cast<std::uint32_t>(edge * 255) << 24 | (x < side / 2 ? 0x2277AA : 0xFF8800);
        }
    }
    for (const Pixels& pixels : {disc, gradient(side, side, false)}) {
        const std::size_t fast = encodePng(side, side, pixels, {PngEffort::Fast}).size();
        const std::size_t small = encodePng(side, side, pixels, {PngEffort::Small}).size();
        EXPECT_LT(small * 10, fast * 9) << small << " bytes against " << fast;
    }
}

}  // namespace
}  // namespace icogen::icon
