// How each image of an icon set is laid out, measured on the pixels: Apple's grid, the opaque
// tiles with their padding, the maskable and Android safe circles, the round launcher icon, and
// opaque pictures covering the square. Pictures: a transparent logo off centre, an opaque
// non-square picture, an SVG.
#include "iconset/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "icon/png_image.h"
#include "picture/svg.h"

namespace icogen::iconset {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The background is far from every test picture colour in each channel, so visibleOver can tell
// picture from background in the opaque layouts. Its top byte is zero, so it has to be ORed with
// 0xFF000000 before comparing with drawn pixels.
constexpr std::uint32_t kBackground = 0x204060;

// Each pixel is sampled at its centre (x + 0.5, y + 0.5) and stored row-major.
Bytes png(std::uint32_t w, std::uint32_t h,
          const std::function<std::uint32_t(double, double)>& at) {
    std::vector<std::uint32_t> px(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) px[std::size_t{y} * w + x] = at(x + 0.5, y + 0.5);
    return icon::encodePng(w, h, px);
}

// A disc of radius 60 centred at (90, 150) and a half-transparent bar, in a 400 x 300 canvas.
Bytes transparentLogo() {
    // The visible content spans roughly x 30 to 260 and y 90 to 210, well off the canvas centre.
    // The centring checks therefore prove the layout centres the visible content, not the canvas.
    // The bar's alpha, 0x80, is above the visibility threshold of 8.
    return png(400, 300, [](double x, double y) -> std::uint32_t {
        if (std::hypot(x - 90, y - 150) < 60) return 0xFF20A040;
        if (x > 140 && x < 260 && y > 140 && y < 160) return 0x80D02020;
        return 0;
    });
}

// Opaque, 300 x 200, a colour nowhere near the background.
Bytes opaquePicture() {
    // Two opaque halves in a 3:2 shape, so covering the square means the picture must be cropped,
    // not fitted.
    return png(300, 200, [](double x, double) { return x < 150 ? 0xFFF0C000u : 0xFFF0E000u; });
}

Bytes svgLogo() {
    const std::string text =
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='48'>"
        "<circle cx='24' cy='24' r='16' fill='#2a7'/>"
        "<rect x='36' y='20' width='20' height='8' fill='#c00' fill-opacity='0.5'/></svg>";
    return {text.begin(), text.end()};
}

struct Drawn {
    std::uint32_t side;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        return pixels[std::size_t{y} * side + x];
    }
};

// Padding is a percentage of the side. The size check only records a failure, so callers still get
// the vector.
Drawn draw(const Bytes& picture, Layout layout, std::uint32_t side, std::uint32_t padding = 10) {
    convert::PictureSource source(picture, 1024, picture::Fit::Contain, {});
    Look look;
    look.background = kBackground;
    look.paddingPercent = padding;
    convert::DrawnPixels drawn = drawLayout(source, layout, side, look);
    EXPECT_EQ(drawn.pixels.size(), std::size_t{side} * side);
    return {side, std::move(drawn.pixels)};
}

// More than 8 levels from the background colour (opaque layouts), or alpha above 8.
bool visibleOver(std::uint32_t p, std::optional<std::uint32_t> background) {
    // Without a background, only alpha counts. Otherwise the loop compares blue, green and red,
    // and ignores alpha.
    if (!background) return (p >> 24) > 8;
    for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((*background >> shift) & 0xFF)) > 8)
            return true;
    return false;
}

struct Measure {
    double farthest = 0;  // from the centre, farthest corner of a visible pixel
    std::uint32_t left = ~0u, top = ~0u, right = 0, bottom = 0;  // visible box, exclusive end
    bool anyAlpha = false;                                       // some alpha below 255
};

Measure measure(const Drawn& d, std::optional<std::uint32_t> background) {
    Measure m;
    // For side 180, c is 90, and pixel 0 gives max(90, 89) = 90. The pixel's far corner is
    // measured, so content that touches a circle gives farthest equal to its radius.
    const double c = d.side / 2.0;
    for (std::uint32_t y = 0; y < d.side; ++y)
        for (std::uint32_t x = 0; x < d.side; ++x) {
            const std::uint32_t p = d.at(x, y);
            if ((p >> 24) != 0xFF) m.anyAlpha = true;
            if (!visibleOver(p, background)) continue;
            const double dx = std::max(std::abs(x - c), std::abs(x + 1 - c));
            const double dy = std::max(std::abs(y - c), std::abs(y + 1 - c));
            m.farthest = std::max(m.farthest, std::hypot(dx, dy));
            m.left = std::min(m.left, x);
            m.top = std::min(m.top, y);
            m.right = std::max(m.right, x + 1);
            m.bottom = std::max(m.bottom, y + 1);
        }
    return m;
}

struct PictureCase {
    const char* name;
    std::function<Bytes()> make;
    bool opaque;
};

// Only Unsupported skips the SVG case; any other result still runs the tests.
bool svgAvailable() {
    return picture::SvgDocument::open(svgLogo()).failure != picture::Failure::Unsupported;
}

const PictureCase kPictures[] = {
    {"TransparentLogo", transparentLogo, false},
    {"OpaqueNonSquare", opaquePicture, true},
    {"Svg", svgLogo, false},
};

class Layouts : public ::testing::TestWithParam<PictureCase> {
  protected:
    void SetUp() override {
        // The check comes before make(), so no picture is built for a skipped case.
        if (std::string(GetParam().name) == "Svg" && !svgAvailable())
            GTEST_SKIP() << "librsvg is not there";
        picture_ = GetParam().make();
    }
    Bytes picture_;
};

TEST_P(Layouts, AppleGridFitsTheContentInto824Of1024Centred) {
    // Two sides catch rounding that scales wrongly. Visibility is by alpha, because AppleGrid
    // leaves the outside transparent.
    for (const std::uint32_t side : {1024u, 256u}) {
        const Measure m = measure(draw(picture_, Layout::AppleGrid, side), std::nullopt);
        const double body = kAppleGridBody * side;
        EXPECT_NEAR(std::max(m.right - m.left, m.bottom - m.top), body, 1.0) << side;
        EXPECT_NEAR((m.left + m.right) / 2.0, side / 2.0, 1.0) << side;
        EXPECT_NEAR((m.top + m.bottom) / 2.0, side / 2.0, 1.0) << side;
    }
}

TEST_P(Layouts, OpaqueTileHasNoAlphaAndKeepsItsPaddingOrIsCovered) {
    for (const std::uint32_t padding : {0u, 10u, 25u}) {
        const Drawn d = draw(picture_, Layout::OpaqueTile, 180, padding);
        const Measure m = measure(d, kBackground);
        EXPECT_FALSE(m.anyAlpha);
        if (GetParam().opaque) {
            // Covered: not a pixel of the background colour is left.
            EXPECT_EQ(m.right - m.left, 180u);
            EXPECT_EQ(m.bottom - m.top, 180u);
            for (const std::uint32_t p : d.pixels) EXPECT_TRUE(visibleOver(p, kBackground));
            continue;
        }
        // Padding 0, 10 and 25 give bodies of 180, 144 and 90 pixels: 180 × (100 - 2 × padding) /
        // 100.
        const double body = 180 * (100 - 2.0 * padding) / 100;
        EXPECT_NEAR(std::max(m.right - m.left, m.bottom - m.top), body, 1.0) << padding;
        EXPECT_NEAR((m.left + m.right) / 2.0, 90, 1.0) << padding;
        EXPECT_NEAR((m.top + m.bottom) / 2.0, 90, 1.0) << padding;
    }
}

TEST_P(Layouts, SafeCirclesHoldEveryVisiblePixelAndTheFarthestTouchesThem) {
    struct Circle {
        Layout layout;
        double radius;
        bool opaqueLayout;
    };
    // The Maskable image has a background, so it is measured against that colour. The foreground
    // layout has none, so its visibility is by alpha.
    for (const Circle& c : {Circle{Layout::Maskable, kMaskableRadius, true},
                            Circle{Layout::AndroidForeground, kAndroidForegroundRadius, false}}) {
        for (const std::uint32_t side : {512u, 432u, 108u}) {
            const Drawn d = draw(picture_, c.layout, side);
            const auto background = c.opaqueLayout ? std::optional(kBackground) : std::nullopt;
            const Measure m = measure(d, background);
            // Only a transparent picture on the foreground layout may leave any pixel below full
            // alpha.
            EXPECT_EQ(m.anyAlpha, !c.opaqueLayout && !GetParam().opaque);
            if (GetParam().opaque) {
                // An opaque picture covers the whole image.
                for (const std::uint32_t p : d.pixels) EXPECT_EQ(p >> 24, 0xFFu);
                EXPECT_EQ(m.right - m.left, side);
                continue;
            }
            // Farthest is measured to pixel corners, so the tolerance is one pixel outside the
            // radius and 1.5 pixels inside it.
            const double r = c.radius * side;
            EXPECT_LE(m.farthest, r + 1.0) << side;
            EXPECT_GE(m.farthest, r - 1.5) << side;
        }
    }
}

TEST_P(Layouts, RoundLauncherIsTheMaskableImageCutToADisc) {
    const std::uint32_t side = 192;
    const Drawn round = draw(picture_, Layout::AndroidRound, side);
    const Drawn mask = draw(picture_, Layout::Maskable, side);
    const double c = side / 2.0;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Pixel centres within 0.75 of the radius c form the antialiased band. Inside the band
            // the pixel must equal the maskable one; outside it, the pixel must be fully zero.
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const std::uint32_t p = round.at(x, y);
            if (d > c + 0.75)
                EXPECT_EQ(p, 0u) << x << "," << y;
            else if (d < c - 0.75)
                EXPECT_EQ(p, mask.at(x, y)) << x << "," << y;
            else  // the antialiased edge: the maskable colour, partly covered
                EXPECT_EQ(p & 0xFFFFFF, (p >> 24) ? mask.at(x, y) & 0xFFFFFF : 0u);
        }
}

// Each instantiation is named after its picture, such as Svg, so a failure names the picture.
INSTANTIATE_TEST_SUITE_P(Pictures, Layouts, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, NothingVisibleGivesTheBackgroundAndNoFailure) {
    // A fully transparent picture has no visible box to fit. The Maskable image must still come
    // out as the opaque background, and the AppleGrid image as fully transparent.
    const Bytes empty = png(50, 50, [](double, double) { return 0u; });
    const Drawn d = draw(empty, Layout::Maskable, 64);
    for (const std::uint32_t p : d.pixels) EXPECT_EQ(p, 0xFF000000u | kBackground);
    const Drawn apple = draw(empty, Layout::AppleGrid, 64);
    for (const std::uint32_t p : apple.pixels) EXPECT_EQ(p >> 24, 0u);
}

TEST(Layout, APictureThatDoesNotDecodeIsAFailure) {
    // A valid PNG signature followed by two zero bytes, so the file's kind is recognised but it
    // cannot decode.
    const Bytes broken{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    convert::PictureSource source(broken, 512, picture::Fit::Contain, {});
    // Every layout tried must report the decode failure, with no pixels, even with a default Look.
    for (const Layout layout : {Layout::Plain, Layout::AppleGrid, Layout::Maskable}) {
        const convert::DrawnPixels drawn = drawLayout(source, layout, 64, {});
        EXPECT_TRUE(drawn.pixels.empty());
        EXPECT_EQ(drawn.failure, picture::Failure::Corrupt);
    }
}

}  // namespace
}  // namespace icogen::iconset
