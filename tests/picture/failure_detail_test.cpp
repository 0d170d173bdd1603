// Why a picture is refused: every failure keeps its reason and carries the decoder's detail,
// checked on one broken file of each kind in the kept collection (its manifest marks them
// invalid), and on a few made here for what the collection lacks.
#include <gtest/gtest.h>

#include <string>

#include "picture/corpus.h"
#include "picture/picture.h"
#include "picture/svg.h"
#include "picture/text_fixtures.h"

namespace icogen::picture {
namespace {

struct DetailCase {
    const char* name;
    const char* path;  // in tests/data/corpus
    Failure failure;
    const char* detail;
};

void PrintTo(const DetailCase& c, std::ostream* os) {
    *os << c.path;
}

class BrokenFile : public ::testing::TestWithParam<DetailCase> {};

TEST_P(BrokenFile, SaysWhy) {
    const DetailCase& c = GetParam();
    const corpus::Collection& repo = corpus::inRepo();
    ICOGEN_REQUIRE_COLLECTION(repo);
    bool listed = false;
    for (const corpus::Row& row : repo.rows)
        if (row.path == c.path) listed = row.valid == "no";
    EXPECT_TRUE(listed) << c.path << " is not listed as invalid in the manifest";

    const auto bytes = corpus::readFile(repo.root / c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    const DecodeResult r = decodePicture(bytes);
    ASSERT_FALSE(r) << c.path << " decoded";
    EXPECT_EQ(r.failure, c.failure) << failureName(r.failure);
    EXPECT_EQ(r.detail.text(), std::string_view(c.detail));
}

INSTANTIATE_TEST_SUITE_P(
    Repo, BrokenFile,
    ::testing::Values(
        DetailCase{"Png", "pngsuite/png/xcsn0g01.png", Failure::Corrupt, "CRC error in IDAT chunk"},
        DetailCase{"Bmp", "pillow/bmp/b/badbitcount.bmp", Failure::Corrupt,
                   "30000 bits per pixel with no compression"},
        DetailCase{"Gif", "libnsgif/data/lzwoob.gif", Failure::Corrupt, "LZW minimum code size 12"},
        DetailCase{"Ico", "gdk-pixbuf/test-images/randomly-modified/bug776040.ico",
                   Failure::Corrupt, "image 1 at offset 2147483647, outside the file"},
        DetailCase{"Cur", "pillow/no_cursors.cur", Failure::Corrupt, "no images in the directory"},
        DetailCase{"Pcx", "pillow/01r_00.pcx", Failure::Corrupt, "12 bytes per line for 88 pixels"},
        DetailCase{"Jpeg", "gdk-pixbuf/test-images/randomly-modified/bug775697.jpg",
                   Failure::Corrupt, "quantization table 0x00 was not defined"}),
    [](const auto& info) { return std::string(info.param.name); });

// What no file of the collection shows: a compression the format never defined, librsvg's own
// words, and the limits.
TEST(FailureDetail, MadeHere) {
    // A 40-byte header of a 1 x 1 picture, 16 bits per pixel, compression 7.
    std::vector<std::uint8_t> bmp{'B', 'M', 60, 0, 0, 0, 0, 0, 0, 0, 54, 0,  0, 0, 40, 0, 0,
                                  0,   1,   0,  0, 0, 1, 0, 0, 0, 1, 0,  16, 0, 7, 0,  0, 0};
    bmp.resize(60, 0);
    DecodeResult r = decodePicture(bmp);
    EXPECT_EQ(r.failure, Failure::Corrupt);
    EXPECT_EQ(r.detail.text(), "16 bits per pixel with an undefined compression 7");

    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\"><rect";
    r = decodePicture(fixtures::bytesOf(svg));
    if (svgReadable()) {
        EXPECT_EQ(r.failure, Failure::Corrupt);
        EXPECT_FALSE(r.detail.empty()) << "librsvg's message";
        EXPECT_EQ(r.detail.text().find('\n'), std::string_view::npos) << r.detail.text();
    } else {  // the Windows build tells SVG apart but draws none
        EXPECT_EQ(r.failure, Failure::Unsupported);
        EXPECT_EQ(r.detail.text(), "this build draws no SVG");
    }

    bmp[18] = 0xFF;  // width 255
    bmp[28] = 24;    // 24 bits per pixel, compression still 7
    bmp[30] = 0;
    DecodeOptions small;
    small.limits.maxSide = 100;
    r = decodePicture(bmp, small);
    EXPECT_EQ(r.failure, Failure::TooLarge);
    EXPECT_EQ(r.detail.text(), "255 x 1 pixels, over 100 a side");
}

// A library's message is one short line, however it comes: icogen-convert prints one line a
// picture.
TEST(FailureDetail, ALibrarysMessageBecomesOneShortLine) {
    EXPECT_EQ(Detail(std::string("XML parse error:\n  Premature end of data\t\r\n")).text(),
              "XML parse error: Premature end of data");
    const std::string longer = std::string(199, 'a') + "\xC3\xA9" + std::string(50, 'b');
    EXPECT_EQ(Detail(longer).text(), std::string(199, 'a')) << "cut before the two-byte é";
    EXPECT_EQ(Detail(std::string("\n")).text(), "");
}

// A picture that decodes carries no detail.
TEST(FailureDetail, NoneWhenThePictureDecodes) {
    const corpus::Collection& repo = corpus::inRepo();
    ICOGEN_REQUIRE_COLLECTION(repo);
    const DecodeResult r = decodePicture(corpus::readFile(repo.root / "pngsuite/png/basn2c08.png"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.detail.empty());
}

}  // namespace
}  // namespace icogen::picture
