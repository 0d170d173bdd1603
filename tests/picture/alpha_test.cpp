// The picture's own transparency, as the modern icons need it: which pictures have alpha that
// means something (alphaMeaningful), and how a BMP that declares alpha is decoded for a caller
// that draws through it (trueAlpha) while the classic decode stays as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "picture/corpus.h"
#include "picture/dib_fixtures.h"
#include "picture/picture.h"

namespace icogen::picture {
namespace {

using fixtures::DibFields;
using fixtures::packRows;
using fixtures::Rows;

struct MeaningCase {
    std::string name;
    std::string path;  // in the corpus
    bool meaningful;
};

void PrintTo(const MeaningCase& c, std::ostream* os) {
    *os << c.name;
}

class AlphaMeaning : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(AlphaMeaning, FollowsTheKindAndABmpsHeader) {
    const MeaningCase& c = GetParam();
    const auto bytes = corpus::readFile(corpus::inRepo().root / c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    for (const bool trueAlpha : {false, true}) {
        DecodeOptions options;
        options.trueAlpha = trueAlpha;
        const DecodeResult r = decodePicture(bytes, options);
        ASSERT_TRUE(r) << failureName(r.failure);
        EXPECT_EQ(r.picture->alphaMeaningful, c.meaningful) << "trueAlpha " << trueAlpha;
        // A picture without meaningful alpha is opaque wherever it has pixels.
        if (!c.meaningful && trueAlpha) {
            for (const std::uint32_t p : r.picture->pixels) ASSERT_EQ(p >> 24, 0xFFu);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, AlphaMeaning,
    ::testing::Values(MeaningCase{"Bmp24", "pillow/bmp/g/rgb24.bmp", false},
                      MeaningCase{"Bmp32Plain", "pillow/bmp/g/rgb32.bmp", false},
                      MeaningCase{"Bmp32BitfieldsWithoutAlpha", "pillow/bmp/g/rgb32bf.bmp", false},
                      MeaningCase{"Bmp32UnusedBitsSet", "pillow/bmp/q/rgb32fakealpha.bmp", false},
                      MeaningCase{"BmpPaletteV5", "pillow/bmp/g/pal8v5.bmp", false},
                      MeaningCase{"BmpV5Alpha", "pillow/bmp/q/rgba32.bmp", true},
                      MeaningCase{"BmpV3Alpha", "pillow/bmp/q/rgba32h56.bmp", true},
                      MeaningCase{"BmpAlphaBitfields", "pillow/bmp/q/rgba32abf.bmp", true},
                      MeaningCase{"Bmp16Alpha", "pillow/bmp/q/rgba16-4444.bmp", true},
                      MeaningCase{"Jpeg", "gdk-pixbuf/test-images/randomly-modified/valid.1.jpeg",
                                  false},
                      MeaningCase{"Pcx", "image-extras/pcx/256-palette.pcx", false},
                      MeaningCase{"PngRgb", "pngsuite/png/basn2c08.png", true},
                      MeaningCase{"PngTrns", "pngsuite/png/tbrn2c08.png", true},
                      MeaningCase{"Gif", "gdk-pixbuf/aero.gif", true},
                      MeaningCase{"Ico", "image-rs/images/ico/images/bmp-32bpp-alpha.ico", true},
                      MeaningCase{"Cur", "pillow/deerstalker.cur", true}),
    [](const auto& info) { return info.param.name; });

// A 4 x 4 32-bit BMP with a V5 header that declares alpha in the top byte.
std::vector<std::uint8_t> v5Bmp(const Rows& rows) {
    DibFields s;
    s.headerSize = 124;
    s.width = 4;
    s.height = 4;
    s.bitCount = 32;
    s.compression = 3;  // bit fields
    s.headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    return fixtures::bmpFile(s, packRows(rows, 32));
}

DecodeResult decode(const std::vector<std::uint8_t>& bytes, std::uint32_t hint, bool trueAlpha) {
    DecodeOptions options;
    options.sizeHint = hint;
    options.trueAlpha = trueAlpha;
    return decodePicture(bytes, options);
}

TEST(BmpTrueAlpha, ReductionWeighsColoursByTheDeclaredAlpha) {
    // Columns alternate transparent red and opaque blue; reduced by 2 each block is half of each.
    const Rows rows(4, {0x00FF0000, 0xFF0000FF, 0x00FF0000, 0xFF0000FF});
    const auto bytes = v5Bmp(rows);
    const auto modern = decode(bytes, 2, true);
    ASSERT_TRUE(modern);
    ASSERT_EQ(modern.picture->pixelWidth, 2u);
    for (const std::uint32_t p : modern.picture->pixels) {
        EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu) << "no red fringe from the transparent pixels";
        EXPECT_EQ(p >> 24, 128u);
    }
    // The classic decode draws BMP opaque and keeps averaging the colours as they are drawn.
    const auto classic = decode(bytes, 2, false);
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic.picture->pixels[0] & 0xFFFFFF, 0x800080u);
    EXPECT_TRUE(classic.picture->alphaMeaningful);
}

TEST(BmpTrueAlpha, DeclaredAlphaThatIsZeroEverywhereCountsAsOpaque) {
    const Rows rows(4, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456});
    const auto bytes = v5Bmp(rows);
    const auto modern = decode(bytes, 0, true);
    ASSERT_TRUE(modern);
    EXPECT_FALSE(modern.picture->alphaMeaningful);
    EXPECT_EQ(modern.picture->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(modern.picture->pixels[3], 0xFF123456u);
    // Unchanged without trueAlpha: the declared alpha, 0, as before.
    const auto classic = decode(bytes, 0, false);
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic.picture->pixels[0], 0x00FF0000u);
}

}  // namespace
}  // namespace icogen::picture
