// icogen-convert with macOS icons (.icns) as its pictures: listed, extracted and converted like
// ICO files, end to end through the files it reads and writes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_fixture.h"
#include "cli/convert_command.h"
#include "convert/file_read.h"
#include "convert/temp_folder.h"
#include "icon/icns.h"
#include "picture/icon_directory.h"
#include "support/test_pictures.h"

namespace icogen::test {
namespace {

class IcnsInput : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure()) return;
        // 16 red, 32 green, 64 blue: which image served a size shows in its colour.
        std::vector<icon::IcnsImage> images;
        const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t side = 16u << i;
            images.push_back(
                {side, std::vector<std::uint32_t>(std::size_t{side} * side, colours[i])});
        }
        const icon::IcnsResult icns = icon::writeIcns(images);
        ASSERT_TRUE(icns);
        putFile(path("app.icns"), icns.bytes);
    }

    ByteBuffer read(const std::string& name) const { return convert::readFileBytes(path(name)); }
    std::uint32_t firstPixel(const ByteBuffer& icon, std::uint32_t index) {
        const picture::DecodeResult r = picture::decodeIconEntry(icon, index);
        EXPECT_TRUE(r);
        return r ? r.picture->pixels.at(0) : 0;
    }
};

TEST_F(IcnsInput, ListNamesEveryImageAndHowItIsStored) {
    ASSERT_EQ(run({"--list", path("app.icns")}), cli::exitOk) << err;
    const auto listed = lines(out);
    ASSERT_EQ(listed.size(), 4u) << out;
    EXPECT_EQ(listed[0].rfind("16x16 32-bit RLE ", 0), 0u) << listed[0];
    EXPECT_EQ(listed[1].rfind("32x32 32-bit RLE ", 0), 0u) << listed[1];
    // PNG images of one colour each: stored in as few bits as hold it.
    EXPECT_EQ(listed[2].rfind("32x32 ", 0), 0u) << listed[2];
    EXPECT_NE(listed[2].find("-bit PNG "), std::string::npos) << listed[2];
    EXPECT_EQ(listed[3].rfind("64x64 ", 0), 0u) << listed[3];
    EXPECT_NE(listed[3].find("-bit PNG "), std::string::npos) << listed[3];
}

TEST_F(IcnsInput, ExtractWritesEachImageBesideTheIcon) {
    ASSERT_EQ(run({"--extract", path("app.icns")}), cli::exitOk) << err;
    const std::pair<const char*, std::uint32_t> expected[] = {{"app-16.png", 0xFFFF0000},
                                                              {"app-32.png", 0xFF00FF00},
                                                              {"app-32-2.png", 0xFF00FF00},
                                                              {"app-64.png", 0xFF0000FF}};
    for (const auto& [name, colour] : expected) {
        const picture::DecodeResult r = picture::decodePicture(read(name));
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r.picture->pixels.at(0), colour) << name;
    }
}

TEST_F(IcnsInput, EachSizeOfAConversionComesFromTheImageThatScalesBest) {
    ASSERT_EQ(run({"--sizes", "16,24,48", "-o", path("app.ico"), path("app.icns")}), cli::exitOk)
        << err;
    const ByteBuffer icon = read("app.ico");
    EXPECT_EQ(firstPixel(icon, 0), 0xFFFF0000u);  // 16 from 16
    EXPECT_EQ(firstPixel(icon, 1), 0xFF00FF00u);  // 24 from 32
    EXPECT_EQ(firstPixel(icon, 2), 0xFF0000FFu);  // 48 from 64
    // The classic icon too, from the largest image (as from an ICO).
    ASSERT_EQ(run({"-o", path("classic.ico"), path("app.icns")}), cli::exitOk) << err;
    const picture::DecodeResult classic = picture::decodePicture(read("classic.ico"));
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic.picture->pixels.at(0), 0xFF0000FFu);
}

}  // namespace
}  // namespace icogen::test
