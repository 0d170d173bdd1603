// The raster pictures are drawn on: pictures stretched and at their own size through their
// transparency, placement, the rows icons store and the pixels for the screen.
#include "convert/raster.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "convert/picture_builders.h"

namespace icogen::convert {
namespace {

using picture::AlphaUse;
using testing::argbOf;
using testing::makePicture;
using testing::solidPicture;

constexpr Color kBack = 0x00102030;
constexpr Color kOld = 0x00ABCDEF;  // what was on the raster before a drawing

// ---------------------------------------------------------------- pictures

// 100 x 50, left half red, right half blue, squeezed into 16 x 16: columns 0-7 red, 8-15 blue.
TEST(StretchedPicture, HalvesLandInTheirColumns) {
    const auto pic =
        makePicture(100, 50, [](int x, int) { return x < 50 ? 0xFFFF0000u : 0xFF0000FFu; });
    Raster board(16, 16, kBack);
    board.drawPictureStretched(&pic, 0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(board.pixel(x, y), x < 8 ? rgb(255, 0, 0) : rgb(0, 0, 255)) << x << "," << y;
}

TEST(StretchedPicture, NoneDrawsNothing) {
    Raster board(4, 4, kBack);
    board.drawPictureStretched(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(board.pixel(0, 0), kBack);
    EXPECT_EQ(board.pixel(3, 3), kBack);
}

TEST(StretchedPicture, EnlargingRepeatsSourcePixels) {
    const auto pic =
        makePicture(2, 1, [](int x, int) { return x == 0 ? 0xFF112233u : 0xFF445566u; });
    Raster board(8, 4, kBack);
    board.drawPictureStretched(&pic, 2, 1, 4, 2);
    EXPECT_EQ(board.pixel(1, 1), kBack);
    EXPECT_EQ(board.pixel(2, 1), testing::colorOf(0xFF112233u));
    EXPECT_EQ(board.pixel(3, 2), testing::colorOf(0xFF112233u));
    EXPECT_EQ(board.pixel(4, 1), testing::colorOf(0xFF445566u));
    EXPECT_EQ(board.pixel(5, 2), testing::colorOf(0xFF445566u));
    EXPECT_EQ(board.pixel(6, 1), kBack);
    EXPECT_EQ(board.pixel(2, 3), kBack);
}

// Enlarging takes the source pixel under each destination pixel's centre, so runs are as even
// as the sizes allow and a symmetric picture stays symmetric.
struct EnlargeCase {
    std::string name;
    int source;               // pixels across (and down) the picture
    int side;                 // the square it is stretched into
    std::vector<int> widths;  // how many board pixels each source pixel becomes, in order
};

class EnlargeTest : public ::testing::TestWithParam<EnlargeCase> {};

TEST_P(EnlargeTest, EachSourcePixelCoversTheCentresOverIt) {
    const EnlargeCase& c = GetParam();
    // Each source pixel has its own colour; the same index across and down.
    auto colour = [](int i) { return 0xFF000000u | static_cast<std::uint32_t>(i * 40 + 10); };
    const auto pic = makePicture(c.source, c.source, [&](int x, int y) {
        return colour(x) | static_cast<std::uint32_t>(y * 40 + 10) << 8;
    });
    Raster board(c.side, c.side, kBack);
    board.drawPictureStretched(&pic, 0, 0, c.side, c.side);
    int at = 0;
    for (int i = 0; i < c.source; ++i) {
        for (int k = 0; k < c.widths[static_cast<std::size_t>(i)]; ++k, ++at) {
            const Color want =
                testing::colorOf(0xFF000000u | static_cast<std::uint32_t>(i * 40 + 10) << 8 |
                                 static_cast<std::uint32_t>(i * 40 + 10));
            ASSERT_EQ(board.pixel(at, at), want) << "diagonal pixel " << at;
        }
    }
    ASSERT_EQ(at, c.side);
}

INSTANTIATE_TEST_SUITE_P(Centres, EnlargeTest,
                         ::testing::Values(EnlargeCase{"ThreeInto32", 3, 32, {11, 10, 11}},
                                           EnlargeCase{"ThreeInto16", 3, 16, {5, 6, 5}},
                                           EnlargeCase{"FiveInto16", 5, 16, {3, 3, 4, 3, 3}},
                                           EnlargeCase{"SevenInto32", 7, 32, {5, 4, 5, 4, 5, 4, 5}},
                                           EnlargeCase{"OneInto16", 1, 16, {16}},
                                           EnlargeCase{
                                               "EightInto16", 8, 16, {2, 2, 2, 2, 2, 2, 2, 2}}),
                         [](const auto& info) { return info.param.name; });

struct AlphaCase {
    std::string name;
    AlphaUse use;
    std::uint32_t source;  // 0xAARRGGBB
    Color expected;        // over a kOld board
};

class PictureAlphaTest : public ::testing::TestWithParam<AlphaCase> {};

// Each way of drawing a picture, at its own size and stretched, takes alpha the same way.
TEST_P(PictureAlphaTest, CompositesByAlphaUse) {
    const AlphaCase& c = GetParam();
    const auto pic = solidPicture(4, 4, c.source, c.use);
    Raster own(4, 4, kOld);
    own.drawPicture(pic, 0, 0);
    Raster stretched(8, 8, kOld);
    stretched.drawPictureStretched(&pic, 0, 0, 8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(own.pixel(x, y), c.expected) << x << "," << y;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(stretched.pixel(x, y), c.expected) << x << "," << y;
}

// (255 * a + 0xAB * (255 - a) + 127) / 255 etc.: straight alpha blending, rounded.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureAlphaTest,
    ::testing::Values(
        AlphaCase{"OpaqueIgnoresAlpha", AlphaUse::Opaque, 0x00FF0000u, rgb(255, 0, 0)},
        AlphaCase{"IcoTransparentLeavesBoard", AlphaUse::OverBoard, 0x00FF0000u, kOld},
        AlphaCase{"IcoOpaqueReplaces", AlphaUse::OverBoard, 0xFF00FF00u, rgb(0, 255, 0)},
        AlphaCase{"GifHalfBlendsWithBoard", AlphaUse::OverBoard, 0x80FF0000u,
                  rgb((255 * 128 + 0xEF * 127 + 127) / 255, (0 * 128 + 0xCD * 127 + 127) / 255,
                      (0 * 128 + 0xAB * 127 + 127) / 255)},
        AlphaCase{"PngTransparentIsWhite", AlphaUse::OverWhite, 0x00123456u, rgb(255, 255, 255)},
        AlphaCase{"PngHalfOverWhite", AlphaUse::OverWhite, 0x80FF0000u,
                  rgb(255, (255 * 127 + 127) / 255, (255 * 127 + 127) / 255)}),
    [](const auto& info) { return info.param.name; });

// An ICO's transparent pixels show what the board had under them, pixel by pixel.
TEST(PictureAtOwnSize, IcoMaskKeepsBoardPixelsAndClips) {
    Raster board(6, 6, kBack);
    board.drawPicture(solidPicture(1, 1, 0xFF030201u), 3, 3);
    const auto pic = makePicture(
        4, 4, [](int x, int y) { return (x + y) % 2 == 0 ? 0x00000000u : 0xFF00FF00u; },
        AlphaUse::OverBoard, picture::Kind::Ico);
    board.drawPicture(pic, 2, 2);  // its last row and column fall off the board
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool covered = x >= 2 && y >= 2;
            const bool opaque = covered && (x - 2 + y - 2) % 2 == 1;
            const Color under = (x == 3 && y == 3) ? 0x00010203 : kBack;
            ASSERT_EQ(board.pixel(x, y), opaque ? rgb(0, 255, 0) : under) << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------- placement

struct PlacementCase {
    std::string name;
    int bw, bh;
    std::uint32_t pw, ph;
    Rect expected;
};

}  // namespace

// Failures show the rectangle, not its bytes.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ") " << r.width << "x" << r.height;
}

namespace {

class ShrinkToFitTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ShrinkToFitTest, PlacesCentredNeverEnlarged) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(Raster::shrinkToFitPlacement(c.bw, c.bh, c.pw, c.ph), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, ShrinkToFitTest,
    ::testing::Values(PlacementCase{"Wide200x100", 84, 84, 200, 100, Rect{0, 21, 84, 42}},
                      PlacementCase{"Small40x30", 84, 84, 40, 30, Rect{22, 27, 40, 30}},
                      PlacementCase{"Tall100x200", 84, 84, 100, 200, Rect{21, 0, 42, 84}},
                      PlacementCase{"ExactFit", 84, 84, 84, 84, Rect{0, 0, 84, 84}},
                      PlacementCase{"OddRemainder", 84, 84, 41, 31, Rect{21, 26, 41, 31}},
                      PlacementCase{"TruncatedScale", 84, 84, 300, 97, Rect{0, 28, 84, 27}},
                      PlacementCase{"NeverBelowOnePixel", 16, 16, 1000, 1, Rect{0, 7, 16, 1}},
                      PlacementCase{"IconFillsItsBoard", 32, 32, 32, 32, Rect{0, 0, 32, 32}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- rows as icons store them

// Each pixel of a 5 x 4 raster gets its own colour from a 5 x 4 picture drawn over it.
Color ownColour(int x, int y) {
    return rgb(10 * x + 1, 20 * y + 2, 3);
}

struct RowsCase {
    std::string name;
    int width, height;  // the area read
};

class BottomUpRowsTest : public ::testing::TestWithParam<RowsCase> {};

// Bottom row first, each pixel blue, green, red, rows back to back.
TEST_P(BottomUpRowsTest, ReadTheTopLeftAreaBottomRowFirst) {
    const RowsCase& c = GetParam();
    Raster raster(5, 4, kBack);
    raster.drawPicture(makePicture(5, 4, [](int x, int y) { return argbOf(ownColour(x, y)); }), 0,
                       0);
    const ByteBuffer rows = raster.bottomUpRows(c.width, c.height);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.width * c.height * 3));
    std::size_t at = 0;
    for (int y = c.height - 1; y >= 0; --y) {
        for (int x = 0; x < c.width; ++x, at += 3) {
            const Color want = ownColour(x, y);
            ASSERT_EQ(rows[at], blueOf(want)) << x << "," << y;
            ASSERT_EQ(rows[at + 1], greenOf(want)) << x << "," << y;
            ASSERT_EQ(rows[at + 2], redOf(want)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Areas, BottomUpRowsTest,
                         ::testing::Values(RowsCase{"Whole", 5, 4}, RowsCase{"TopLeftSquare", 3, 3},
                                           RowsCase{"OneRow", 5, 1}, RowsCase{"OnePixel", 1, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(BottomUpRows, AnAreaBeyondTheRasterOrEmptyReadsNothing) {
    Raster raster(5, 4, kBack);
    for (const auto& [w, h] :
         {std::pair{6, 4}, std::pair{5, 5}, std::pair{0, 4}, std::pair{5, 0}, std::pair{-1, 2}})
        EXPECT_TRUE(raster.bottomUpRows(w, h).empty()) << w << "x" << h;
    EXPECT_TRUE(Raster(0, 0, kBack).bottomUpRows(1, 1).empty());
}

// ---------------------------------------------------------------- pixels for the screen

// The screen shows the pixel buffer as an RGB32 image: rows top-down, stride() pixels apart,
// each 0xFFRRGGBB with the colour pixel() reads.
TEST(ScreenPixels, AreRowsOfOpaqueRgb32) {
    Raster board(5, 3, kBack);
    board.drawPicture(solidPicture(1, 1, 0xFF112233u), 4, 0);
    board.drawPicture(solidPicture(1, 1, 0xFF445566u), 0, 2);
    ASSERT_NE(board.pixels(), nullptr);
    ASSERT_GE(board.stride(), board.width());
    const auto at = [&](int x, int y) {
        return board.pixels()[static_cast<std::size_t>(y) * board.stride() + x];
    };
    EXPECT_EQ(at(4, 0), 0xFF112233u);
    EXPECT_EQ(at(0, 2), 0xFF445566u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, y), argbOf(board.pixel(x, y))) << x << "," << y;
}

// A side below 1 leaves nothing to show or draw on, whatever the other side.
TEST(ScreenPixels, EmptyRasterHasNone) {
    for (const auto& [w, h] : {std::pair{0, 7}, std::pair{7, 0}, std::pair{-3, 4}}) {
        Raster raster(w, h, kBack);
        EXPECT_EQ(raster.width(), 0);
        EXPECT_EQ(raster.height(), 0);
        EXPECT_EQ(raster.pixels(), nullptr);
        raster.drawPicture(solidPicture(2, 2, 0xFF112233u), 0, 0);
        raster.fill(kOld);
        EXPECT_EQ(raster.pixel(0, 0), 0u);
    }
}

}  // namespace
}  // namespace icogen::convert
