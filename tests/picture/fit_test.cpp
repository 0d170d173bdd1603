// Fitting a picture into a square of any side: where contain places it, what cover crops, that
// shrinking averages premultiplied colours, and that an opaque picture stays opaque.
#include "picture/fit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace icogen::picture {
namespace {

// Opaque colours packed as 0xAARRGGBB, with alpha in the top byte, which is the byte coveredRows
// reads to decide coverage.
constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, K = 0xFF000000;

// Builds a picture whose declared size equals its pixel size. Tests that need a reduced picture
// overwrite width and height afterwards and keep pixelWidth and pixelHeight as the held pixels.
Picture picture(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> pixels,
                bool alphaMeaningful = true) {
    Picture p;
    p.width = p.pixelWidth = w;
    p.height = p.pixelHeight = h;
    p.pixels = std::move(pixels);
    p.alphaMeaningful = alphaMeaningful;
    return p;
}

// width and height are the declared source size. They are 64-bit so that the four-billion-wide
// HugeDeclared case fits. expected holds x, y, width and height of the placed picture inside the
// side x side square.
struct PlacementCase {
    std::string name;
    std::uint64_t width, height;
    std::uint32_t side;
    Placement expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Worked case Wide: 200 x 100 into 16 gives width 16 and height 100 x 16 / 200 = 8, so y = (16 -
// 8) / 2 = 4. In HalfRoundsUp, 10 x 3 into 5 gives a height of 1.5, which becomes 2, and the gap
// of 3 centres at y = 1.
TEST_P(ContainPlacement, LongerSideFillsOtherRoundsToNearestAndCentres) {
    const PlacementCase& c = GetParam();
    const Placement p = containPlacement(c.width, c.height, c.side);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
}

// Slivers keep at least one pixel. 1000 x 1 into 16 scales to a height of 0.016 yet gets 1 at y =
// 7, and 4000000000 x 1 into 256 gets 1 at y = 127. In NearlySquareOddGap, 299 x 256 / 300 is
// about 255.1, so the one-pixel gap leaves y at 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ContainPlacement,
    ::testing::Values(PlacementCase{"Wide", 200, 100, 16, {0, 4, 16, 8}},
                      PlacementCase{"Tall", 100, 200, 16, {4, 0, 8, 16}},
                      PlacementCase{"ThirdRoundsDown", 3, 1, 16, {0, 5, 16, 5}},
                      PlacementCase{"HalfRoundsUp", 10, 3, 5, {0, 1, 5, 2}},
                      PlacementCase{"SliverIsOnePixel", 1000, 1, 16, {0, 7, 16, 1}},
                      PlacementCase{"TallSliver", 1, 1000, 3, {1, 0, 1, 3}},
                      PlacementCase{"Square", 7, 7, 16, {0, 0, 16, 16}},
                      PlacementCase{"NearlySquareOddGap", 300, 299, 256, {0, 0, 256, 255}},
                      PlacementCase{"OnePixelSide", 4, 3, 1, {0, 0, 1, 1}},
                      PlacementCase{"HugeDeclared", 4000000000, 1, 256, {0, 127, 256, 1}}),
    [](const auto& info) { return info.param.name; });

// Which rows of a side x side result have any pixel that is not transparent.
std::string coveredRows(const std::vector<std::uint32_t>& px, std::uint32_t side) {
    // One character per row: '#' when any pixel in it has a non-zero alpha byte, '.' otherwise, so
    // the string shows where a band lands.
    std::string rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        bool any = false;
        for (std::uint32_t x = 0; x < side; ++x) any = any || (px[y * side + x] >> 24) != 0;
        rows += any ? '#' : '.';
    }
    return rows;
}

// 64 x 16 into 16 is a 16 x 4 band centred at y = (16 - 4) / 2 = 6, so rows 6 to 9 are covered.
// Placing by the 8 x 8 held pixels would fill the whole square instead.
TEST(FitContain, PlacesByTheDeclaredSizeNotTheReducedPixels) {
    // Declared 64 x 16 but held as 8 x 8 pixels (as a reduced decode may): a 16 x 4 band.
    Picture p = picture(8, 8, std::vector<std::uint32_t>(64, G));
    p.width = 64;
    p.height = 16;
    const auto out = fitSquare(p, 16, Fit::Contain);
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(coveredRows(out, 16), "......####......");
    EXPECT_EQ(out[6 * 16], G);
    EXPECT_EQ(out[0], 0u);
}

// With alphaMeaningful false the alpha byte is ignored, so 0x00000000 comes out opaque black and
// 0x00FF0000 opaque red. The 2 x 1 picture becomes a 4 x 2 band at y = 1, so out[4] and out[7] are
// the first and last pixels of row 1.
TEST(FitContain, OpaquePictureIsOpaqueWhereverItCovers) {
    // Pixels a decoder left transparent black (RLE skips) in a picture drawn opaque.
    const Picture p = picture(2, 1, {0x00000000, 0x00FF0000}, /*alphaMeaningful=*/false);
    const auto out = fitSquare(p, 4, Fit::Contain);
    EXPECT_EQ(coveredRows(out, 4), ".##.");
    EXPECT_EQ(out[4], K);
    EXPECT_EQ(out[4 + 3], R);
    // The same pixels with meaningful alpha stay transparent.
    const auto own = fitSquare(picture(2, 1, {0x00000000, 0x00FF0000}), 4, Fit::Contain);
    EXPECT_EQ(coveredRows(own, 4), "....");
}

// Premultiplied, the two pixels average to alpha 127.5 and 127.5 in each colour channel, which
// undo to full white at half cover, 0x80FFFFFF. A straight average would give half-covered grey.
TEST(FitShrink, AveragesPremultipliedColoursWithoutFringes) {
    // Opaque white beside transparent black: half-covered white, not grey.
    const auto out = fitSquare(picture(2, 1, {0xFFFFFFFF, 0x00000000}), 1, Fit::Stretch);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0x80FFFFFFu);
}

// Nearest sampling of 3 pixels into 4: output centres 0.5 to 3.5 map to source positions 0.375,
// 1.125, 1.875 and 2.625. Those fall in columns 0, 1, 1 and 2.
TEST(FitEnlarge, TakesThePixelUnderEachCentre) {
    const auto out = fitSquare(picture(3, 1, {R, G, B}), 4, Fit::Stretch);
    ASSERT_EQ(out.size(), 16u);
    const std::vector<std::uint32_t> row(out.begin(), out.begin() + 4);
    EXPECT_EQ(row, (std::vector<std::uint32_t>{R, G, G, B}));
}

// A source picture, a side, and the side x side pixels expected from fitting the source with
// Fit::Cover.
struct CoverCase {
    std::string name;
    Picture source;
    std::uint32_t side;
    std::vector<std::uint32_t> expected;
};

void PrintTo(const CoverCase& c, std::ostream* os) {
    *os << c.name;
}

class FitCover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(FitCover, CropsTheCentreWithExactAreas) {
    EXPECT_EQ(fitSquare(GetParam().source, GetParam().side, Fit::Cover), GetParam().expected);
}

// The reduced picture's centred 2 x 2 declared square is declared columns 2 and 3. That is held
// column 1, so it must give G, just like the full-size picture would.
std::vector<CoverCase> coverCases() {
    Picture reduced = picture(3, 1, {R, G, B});  // declared 6 x 2, held reduced by 2
    reduced.width = 6;
    reduced.height = 2;
    // In HalfPixelEdgesWeighHalf the 1-wide square of a 4 x 1 picture spans x 1.5 to 2.5: half G
    // and half B, so green and blue average to 127.5 each, written 0x80. SquareIsWhole averages
    // two red and two blue pixels into 0xFF800080.
    return {
        {"WideKeepsMiddleColumns", picture(4, 2, {R, G, G, B, R, G, G, B}), 2, {G, G, G, G}},
        {"TallKeepsMiddleRows", picture(1, 3, {R, G, B}), 1, {G}},
        // The centred square of 4 x 1 is half of column 1 and half of column 2.
        {"HalfPixelEdgesWeighHalf", picture(4, 1, {R, G, B, K}), 1, {0xFF008080}},
        {"EnlargedCrop", picture(3, 1, {R, G, B}), 2, {G, G, G, G}},
        {"ReducedPictureCropsTheSamePart", reduced, 1, {G}},
        {"SquareIsWhole", picture(2, 2, {R, R, B, B}), 1, {0xFF800080}},
    };
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitCover, ::testing::ValuesIn(coverCases()),
                         [](const auto& info) { return info.param.name; });

// Stretch ignores the aspect ratio, so a 2 x 1 picture fills both rows of a 2 x 2 square.
TEST(FitStretch, FillsTheSquareWhateverTheShape) {
    const auto out = fitSquare(picture(2, 1, {R, B}), 2, Fit::Stretch);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{R, B, R, B}));
}

// An empty result means the region is refused. Each refused region here either reaches past the 2
// x 2 pixels, starts before them, or has no extent. The last call reads the single pixel at index
// 3, which is K.
TEST(StretchRegion, RefusesRegionsOutsideThePixels) {
    const Picture p = picture(2, 2, {R, G, B, K});
    EXPECT_TRUE(stretchRegion(p, {1.5, 0, 1, 1}, 1, 1).empty());
    EXPECT_TRUE(stretchRegion(p, {0, 0, 0, 1}, 1, 1).empty());
    EXPECT_TRUE(stretchRegion(p, {-0.5, 0, 1, 1}, 1, 1).empty());
    EXPECT_EQ(stretchRegion(p, {1, 1, 1, 1}, 1, 1), (std::vector<std::uint32_t>{K}));
}

// Every Fit survives fitName followed by fitFromName. An unknown name and the capitalised
// "Contain" both give an empty result, so matching is case-sensitive.
TEST(FitNames, RoundTrip) {
    for (const Fit f : {Fit::Contain, Fit::Stretch, Fit::Cover})
        EXPECT_EQ(fitFromName(fitName(f)), f);
    EXPECT_FALSE(fitFromName("fill"));
    EXPECT_FALSE(fitFromName("Contain"));
}

}  // namespace
}  // namespace icogen::picture
