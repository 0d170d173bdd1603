// The classic conversion both the main window and icogen-convert run: the picture drawn on the
// rasters it is given, their rows, and the icon made of them.
#include "convert/icon_conversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "convert/colors.h"
#include "convert/picture_builders.h"

namespace icogen::convert {
namespace {

using icon::IconSize;
using picture::AlphaUse;
using testing::makePicture;

constexpr Color kOld = 0x00ABCDEF;  // what a result board showed before

// Top half red, bottom half blue; the bottom-left quarter of the bottom half is transparent.
picture::Picture halves() {
    return makePicture(
        8, 8,
        [](int x, int y) {
            if (y < 4) return 0xFFFF0000u;
            return x < 2 ? 0x00000000u : 0xFF0000FFu;
        },
        AlphaUse::OverBoard, picture::Kind::Ico);
}

// The blue-green-red bytes of pixel (x, y) of a side x side image in bottom-up rows.
Color rowPixel(const ByteBuffer& rows, int side, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(side - 1 - y) * side + x) * 3;
    return rgb(rows[at + 2], rows[at + 1], rows[at]);
}

// Each image's rows show the picture (bottom row first) and, under its transparent pixels,
// what the raster had.
void expectImage(const ByteBuffer& rows, int side, Color under) {
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(side * side * 3));
    EXPECT_EQ(rowPixel(rows, side, side - 1, 0), rgb(255, 0, 0));
    EXPECT_EQ(rowPixel(rows, side, side - 1, side - 1), rgb(0, 0, 255));
    EXPECT_EQ(rowPixel(rows, side, 0, side - 1), under);
    EXPECT_EQ(rows[0], blueOf(under)) << "the first bytes are the bottom row's";
}

struct FormatCase {
    std::string name;
    IconSizes sizes;
    std::size_t iconSize;
};

class ClassicConversion : public ::testing::TestWithParam<FormatCase> {};

// The window's result boards keep what the last conversion left where the picture is
// transparent; fresh rasters show the theme colour there.
TEST_P(ClassicConversion, DrawsOnTheRastersGivenAndMakesTheIconOfTheirRows) {
    const FormatCase& c = GetParam();
    const bool has16 = icon::hasSize(c.sizes, IconSize::Size16);
    const bool has32 = icon::hasSize(c.sizes, IconSize::Size32);
    Raster raster16(16, 16, kOld), raster32(32, 32, kOld);
    const ConvertedIcon made = convertPicture(halves(), c.sizes, {&raster16, &raster32});

    ASSERT_EQ(made.icon.size(), c.iconSize);
    // The rasters keep the drawing: the window shows them as its result boards.
    if (has16) {
        expectImage(made.pixels16, 16, kOld);
        EXPECT_EQ(made.pixels16, raster16.bottomUpRows(16, 16));
    }
    if (has32) {
        expectImage(made.pixels32, 32, kOld);
        EXPECT_EQ(made.pixels32, raster32.bottomUpRows(32, 32));
    }
    EXPECT_EQ(made.pixels16.empty(), !has16);
    EXPECT_EQ(made.pixels32.empty(), !has32);
    EXPECT_EQ(raster16.pixel(15, 0), has16 ? rgb(255, 0, 0) : kOld) << "drawn only when needed";
    EXPECT_EQ(raster32.pixel(31, 0), has32 ? rgb(255, 0, 0) : kOld);
    switch (c.sizes) {
        case IconSizes::Size16:
            EXPECT_EQ(made.icon, icon::fillTemplate16(made.pixels16));
            break;
        case IconSizes::Size32:
            EXPECT_EQ(made.icon, icon::fillTemplate32(made.pixels32));
            break;
        case IconSizes::Dual:
            EXPECT_EQ(made.icon, icon::fillTemplateDual(made.pixels16, made.pixels32));
            break;
        case IconSizes::None:
            break;
    }

    const ConvertedIcon fresh = convertPicture(halves(), c.sizes);
    ASSERT_EQ(fresh.icon.size(), c.iconSize);
    if (has16) expectImage(fresh.pixels16, 16, themeBackColor);
    if (has32) expectImage(fresh.pixels32, 32, themeBackColor);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClassicConversion,
                         ::testing::Values(FormatCase{"Size16", IconSizes::Size16, 894},
                                           FormatCase{"Size32", IconSizes::Size32, 3262},
                                           FormatCase{"Dual", IconSizes::Dual, 4150},
                                           FormatCase{"None", IconSizes::None, 0}),
                         [](const auto& info) { return info.param.name; });

// A larger raster: the picture covers its top-left square, and only that is read.
TEST(ClassicConversionRasters, ALargerRasterGivesItsTopLeftSquare) {
    Raster raster(20, 18, kOld);
    const ConvertedIcon made = convertPicture(halves(), IconSizes::Size16, {&raster, nullptr});
    expectImage(made.pixels16, 16, kOld);
    EXPECT_EQ(made.pixels16, raster.bottomUpRows(16, 16));
    EXPECT_EQ(raster.pixel(16, 0), kOld);
    EXPECT_EQ(raster.pixel(0, 16), kOld);
}

TEST(ClassicConversionRasters, AMissingOrTooSmallRasterIsRefused) {
    Raster small(15, 16, kOld), tall(32, 31, kOld), right16(16, 16, kOld);
    const picture::Picture pic = halves();
    EXPECT_THROW(convertPicture(pic, IconSizes::Size16, {nullptr, nullptr}), std::invalid_argument);
    EXPECT_THROW(convertPicture(pic, IconSizes::Size16, {&small, nullptr}), std::invalid_argument);
    EXPECT_THROW(convertPicture(pic, IconSizes::Dual, {&right16, nullptr}), std::invalid_argument);
    EXPECT_THROW(convertPicture(pic, IconSizes::Size32, {nullptr, &tall}), std::invalid_argument);
    EXPECT_TRUE(convertPicture(pic, IconSizes::None, {nullptr, nullptr}).icon.empty());
}

// The window learns of each image drawn (where a test makes an allocation fail).
TEST(ClassicConversionRasters, ReportsEachImageDrawnInOrder) {
    Raster raster16(16, 16, kOld), raster32(32, 32, kOld);
    for (const auto& [sizes, expected] :
         {std::pair{IconSizes::Dual, std::vector<IconSize>{IconSize::Size16, IconSize::Size32}},
          std::pair{IconSizes::Size32, std::vector<IconSize>{IconSize::Size32}},
          std::pair{IconSizes::Size16, std::vector<IconSize>{IconSize::Size16}}}) {
        std::vector<IconSize> drawn;
        convertPicture(halves(), sizes, {&raster16, &raster32},
                       [&](IconSize size) { drawn.push_back(size); });
        EXPECT_EQ(drawn, expected);
    }
}

}  // namespace
}  // namespace icogen::convert
