// icogen-convert's modern options: icons with any sizes (--sizes, --favicon, --fit, --png,
// --source) and looking inside icons (--list, --extract), end to end through the files they
// read and write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/command_fixture.h"
#include "cli/convert_command.h"
#include "convert/file_read.h"
#include "convert/modern_conversion.h"
#include "convert/temp_folder.h"
#include "icon/modern_icon.h"
#include "picture/icon_directory.h"
#include "support/test_pictures.h"

namespace icogen::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the modern options, working in the folder that CommandTest gives.
class Modern : public CommandTest {
  protected:
    std::string put(const std::string& name, const ByteBuffer& bytes) {
        putFile(path(name), bytes);
        return path(name);
    }
    ByteBuffer read(const std::string& name) const { return convert::readFileBytes(path(name)); }
    // Every file in the folder by name, hidden ones included.
    std::set<std::string> files() const {
        // Lists the whole folder recursively, so tests can assert the exact set of files,
        // temporary ones included.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(path("")))
            if (entry.is_regular_file())
                names.insert(entry.path().lexically_relative(path("")).string());
        return names;
    }
};

// The sides of an icon's images in file order, and whether each is stored as PNG.
std::vector<std::pair<std::uint64_t, bool>> imagesOf(const ByteBuffer& icon) {
    // Each entry must be square and have no problem recorded; the result pairs each side with
    // whether it is stored as PNG, in directory order.
    std::vector<std::pair<std::uint64_t, bool>> images;
    const picture::IconDirectory directory = picture::listIconEntries(icon);
    EXPECT_TRUE(directory);
    for (const picture::IconEntry& e : directory.entries) {
        EXPECT_EQ(e.width, e.height);
        EXPECT_FALSE(e.problem);
        images.emplace_back(e.width, e.png);
    }
    return images;
}

// The pixels of image `index`, decoded as a reader would.
picture::Picture imageOf(const ByteBuffer& icon, std::uint32_t index) {
    // A failed decode is recorded and an empty picture returned, so the test goes on.
    picture::DecodeResult decoded = picture::decodeIconEntry(icon, index);
    EXPECT_TRUE(decoded);
    return decoded ? *decoded.picture : picture::Picture{};
}

std::uint32_t pixelAt(const picture::Picture& p, std::uint32_t x, std::uint32_t y) {
    // Pixels are row by row with pixelWidth per row; at() throws for a point outside the picture.
    return p.pixels.at(static_cast<std::size_t>(y) * p.pixelWidth + x);
}

// Three vertical bands, red, green and blue, each 20 x 20: what --fit does shows in the bands.
TestImage bands() {
    // 60 by 20, red first; the fills make x 20 to 39 green and 40 to 59 blue, so the picture is
    // three times as wide as it is tall.
    TestImage image(60, 20, 0xFFFF0000);
    image.fill(20, 0, 40, 20, 0xFF00FF00);
    image.fill(40, 0, 60, 20, 0xFF0000FF);
    return image;
}

// ---- usage errors ----------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* says;  // part of the one-line reason
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class ModernUsage : public Modern, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ModernUsage, IsRefusedWithExitTwoAndNothingWritten) {
    const UsageCase& c = GetParam();
    put("a.png", encodePng(bands()));
    put("s.png", encodePng(TestImage(16, 16, 0xFF0000FF)));
    std::vector<std::string> args;
    // Each picture name in an argument becomes a full path; b.png and a.ico are never written, so
    // cases naming them must be refused before any file is read.
    for (const std::string& a : c.args) {
        std::string arg = a;
        for (const char* name : {"a.png", "s.png", "b.png", "a.ico"})
            if (const auto at = arg.find(name); at != std::string::npos)
                arg.replace(at, std::strlen(name), path(name));
        args.push_back(arg);
    }
    // A usage error writes nothing to stdout, starts stderr with one line holding the reason,
    // follows with the usage text, and leaves only the two pictures.
    EXPECT_EQ(run(args), cli::exitUsage);
    EXPECT_TRUE(out.empty());
    const auto reported = lines(err);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].rfind("icogen-convert: ", 0), 0u) << reported[0];
    EXPECT_NE(reported[0].find(c.says), std::string::npos) << reported[0];
    EXPECT_NE(err.find("Usage: icogen-convert"), std::string::npos);
    EXPECT_EQ(files(), (std::set<std::string>{"a.png", "s.png"}));
}

// The quoted values show the message repeats the refused argument as given.
INSTANTIATE_TEST_SUITE_P(
    Lines, ModernUsage,
    ::testing::Values(
        UsageCase{"SizeAndSizes", {"--size", "16", "--sizes", "16,32", "a.png"}, "--size"},
        UsageCase{"SizesThenSize", {"--sizes=16,32", "--size=32", "a.png"}, "--size"},
        UsageCase{"SizeAndFavicon", {"--favicon", "--size", "32", "a.png"}, "--size"},
        UsageCase{"FaviconAndSizes", {"--favicon", "--sizes", "16", "a.png"}, "--favicon"},
        UsageCase{"FitAlone", {"--fit", "cover", "a.png"}, "--fit needs --sizes"},
        UsageCase{"PngAlone", {"--png", "a.png"}, "--png needs --sizes"},
        UsageCase{"SourceAlone", {"--source", "16=s.png", "a.png"}, "--source needs --sizes"},
        UsageCase{"FitWithClassicSize", {"--size", "16", "--fit=stretch", "a.png"}, "--fit"},
        UsageCase{"DuplicateSize", {"--sizes", "16,32,16", "a.png"}, "'16,32,16'"},
        UsageCase{"SizeZero", {"--sizes", "0,16", "a.png"}, "'0,16'"},
        UsageCase{"SizeAbove256", {"--sizes", "16,257", "a.png"}, "'16,257'"},
        UsageCase{"EmptyItem", {"--sizes", "16,,32", "a.png"}, "'16,,32'"},
        UsageCase{"NoSizes", {"a.png", "--sizes"}, "--sizes needs"},
        UsageCase{"UnknownFit", {"--favicon", "--fit", "fill", "a.png"}, "'fill'"},
        UsageCase{"SourceNotListed", {"--favicon", "--source", "24=s.png", "a.png"}, "24 is not"},
        UsageCase{
            "SourceWithoutPicture", {"--favicon", "--source", "16=", "a.png"}, "SIZE=PICTURE"},
        UsageCase{"SourceWithoutSize", {"--favicon", "--source", "s.png", "a.png"}, "SIZE=PICTURE"},
        UsageCase{"SourceTwice",
                  {"--favicon", "--source", "16=s.png", "--source=16=s.png", "a.png"},
                  "already has"},
        UsageCase{"SourceWithTwoPictures",
                  {"--favicon", "--source", "16=s.png", "a.png", "b.png"},
                  "single main picture"},
        UsageCase{"ListAndExtract", {"--list", "--extract", "a.ico"}, "together"},
        UsageCase{"ListWithSizes", {"--list", "--sizes", "16", "a.ico"}, "--list"},
        UsageCase{"ExtractWithOutput", {"--extract", "-o", "x", "a.ico"}, "-o"},
        UsageCase{"ListWithoutIcon", {"--list"}, "no icon"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModernCommandLine, SizesAreTakenAscendingAndFaviconIsSixteenToFortyEight) {
    const std::vector<std::string> sizes{"--sizes", "256,16,48", "a"};
    // --sizes is taken in ascending order however it is written.
    const auto parsed = cli::parseArguments(sizes);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->modernSizes, (std::vector<std::uint32_t>{16, 48, 256}));
    const std::vector<std::string> favicon{"--favicon", "--fit=cover", "--png", "a"};
    const auto fav = cli::parseArguments(favicon);
    ASSERT_TRUE(fav.options) << fav.error;
    // --favicon stands for the sizes 16, 32 and 48, and takes --fit and --png like --sizes.
    EXPECT_EQ(fav.options->modernSizes, (std::vector<std::uint32_t>{16, 32, 48}));
    EXPECT_EQ(fav.options->fit, picture::Fit::Cover);
    EXPECT_TRUE(fav.options->png);
    const std::vector<std::string> classic{"a"};
    // Without any modern option the sizes stay empty, which means a classic conversion.
    EXPECT_FALSE(cli::parseArguments(classic).options->modernSizes) << "classic by default";
}

TEST(ModernCommandLine, HelpNamesEveryOptionModernFirst) {
    const std::string help = cli::usageText();
    std::size_t last = 0;
    for (const char* option :
         {"--sizes LIST", "--favicon", "--fit", "--png", "--source", "--list", "--extract",
          "--size 16|32|16,32", "-o, --output", "-f, --force", "-h, --help", "--version"}) {
        // Each option must appear with two spaces before it and after the one before, so the help
        // lists them in exactly this order.
        const std::size_t at = help.find(std::string("  ") + option);
        ASSERT_NE(at, std::string::npos) << option;
        EXPECT_GT(at, last) << option << " out of order";
        last = at;
    }
}

// ---- converting --------------------------------------------------------------------------------

struct FitCase {
    const char* fit;
    picture::Fit expected;
};

TEST_F(Modern, WritesEverySizeAscendingThe256OneAsPngAndAllWithPng) {
    const ByteBuffer picture = encodePng(bands());
    put("logo.png", picture);
    // No -o, so the icon is named after the picture, logo.png giving logo.ico; a successful run
    // prints nothing.
    ASSERT_EQ(run({"--sizes", "48,16,256,20", path("logo.png")}), cli::exitOk) << err;
    EXPECT_TRUE(out.empty() && err.empty());
    const ByteBuffer icon = read("logo.ico");
    // Sizes come back ascending, and only 256 is stored as PNG unless --png is given.
    EXPECT_EQ(imagesOf(icon), (std::vector<std::pair<std::uint64_t, bool>>{
                                  {16, false}, {20, false}, {48, false}, {256, true}}));

    ASSERT_EQ(run({"--favicon", "--png", "-o", path("fav.ico"), path("logo.png")}), cli::exitOk)
        << err;
    EXPECT_EQ(imagesOf(read("fav.ico")),
              (std::vector<std::pair<std::uint64_t, bool>>{{16, true}, {32, true}, {48, true}}));
    // The same file the conversion makes when asked directly.
    convert::ModernIconRequest request;
    request.sizes = {16, 32, 48};
    request.allPng = true;
    // The command writes the same bytes as makeModernIcon with the same sizes and allPng, so it
    // adds nothing of its own to the file.
    EXPECT_EQ(read("fav.ico"), convert::makeModernIcon(picture, request).icon);
    EXPECT_EQ(files(), (std::set<std::string>{"fav.ico", "logo.ico", "logo.png"}));
}

TEST_F(Modern, FitPlacesThePictureInTheSquare) {
    put("bands.png", encodePng(bands()));
    const std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    for (const FitCase& c :
         {FitCase{"contain", picture::Fit::Contain}, FitCase{"stretch", picture::Fit::Stretch},
          FitCase{"cover", picture::Fit::Cover}}) {
        SCOPED_TRACE(c.fit);
        // --force is needed from the second fit on, since each run writes bands.ico again.
        ASSERT_EQ(run({"--force", "--sizes", "48", "--fit", c.fit, path("bands.png")}), cli::exitOk)
            << err;
        const picture::Picture image = imageOf(read("bands.ico"), 0);
        ASSERT_EQ(image.pixelWidth, 48u);
        switch (c.expected) {
            // Contain scales 60 by 20 to 48 by 16 and centres it, so rows 0 to 15 and 32 to 47 are
            // clear; x 2, 24 and 45 fall in the red, green and blue bands.
            case picture::Fit::Contain:  // 48 x 16, rows 16 to 31
                EXPECT_EQ(pixelAt(image, 24, 2) >> 24, 0u) << "transparent above";
                EXPECT_EQ(pixelAt(image, 24, 45) >> 24, 0u) << "transparent below";
                EXPECT_EQ(pixelAt(image, 2, 24), red);
                EXPECT_EQ(pixelAt(image, 24, 24), green);
                EXPECT_EQ(pixelAt(image, 45, 24), blue);
                break;
            // Stretch fills the whole square, so each band keeps its third of the width at any
            // row.
            case picture::Fit::Stretch:
                EXPECT_EQ(pixelAt(image, 2, 2), red);
                EXPECT_EQ(pixelAt(image, 24, 45), green);
                EXPECT_EQ(pixelAt(image, 45, 2), blue);
                break;
            // Cover scales the height to 48, making it 144 wide, and keeps the middle 48 columns,
            // which come from the green band, so even the corners are green.
            case picture::Fit::Cover:  // the green middle only
                EXPECT_EQ(pixelAt(image, 0, 0), green);
                EXPECT_EQ(pixelAt(image, 47, 47), green);
                break;
        }
    }
}

TEST_F(Modern, ASourceGivesItsSizeTheOthersComeFromTheMainPicture) {
    put("red.png", encodePng(TestImage(40, 40, 0xFFFF0000)));
    put("blue16.png", encodePng(TestImage(16, 16, 0xFF0000FF)));
    ASSERT_EQ(run({"--sizes", "16,32", "--source", "16=" + path("blue16.png"), path("red.png")}),
              cli::exitOk)
        << err;
    const ByteBuffer icon = read("red.ico");
    // Sizes are ascending, so image 0 is the 16 from the blue source and image 1 the 32 from the
    // red picture.
    EXPECT_EQ(pixelAt(imageOf(icon, 0), 7, 7), 0xFF0000FFu) << "16 from its source";
    EXPECT_EQ(pixelAt(imageOf(icon, 1), 7, 7), 0xFFFF0000u) << "32 from the main picture";

    // A source that cannot be used is named itself; no icon is left.
    ByteBuffer cut = encodePng(TestImage(16, 16, 0xFF0000FF));
    // Half a PNG, to give a decoding failure that names its cause.
    cut.resize(cut.size() / 2);
    put("cut.png", cut);
    for (const auto& [source, reason] : std::vector<std::pair<std::string, std::string>>{
             {path("missing.png"), "no such file"},
             {path("cut.png"), "damaged PNG file (unexpected end of data)"}}) {
        // Each failing source ends the run with exit 1 and a single line naming the source and its
        // reason, and new.ico is not made.
        EXPECT_EQ(run({"--sizes", "16,32", "--source", "16=" + source, "-o", path("new.ico"),
                       path("red.png")}),
                  cli::exitFailed);
        EXPECT_EQ(lines(err),
                  std::vector<std::string>{"icogen-convert: " + source + ": " + reason});
    }
    // red.ico from the first run is still there; new.ico never appears.
    EXPECT_EQ(files(), (std::set<std::string>{"blue16.png", "cut.png", "red.ico", "red.png"}));
}

// Bad pictures end with one line naming them, exit code 1 and no file, temporary or not.
TEST_F(Modern, BadInputIsOneLineAndNoFile) {
    // An SVG cut off inside its first element.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\"><rect";
    put("broken.svg", ByteBuffer(svg.begin(), svg.end()));
    // An icon whose only image lies past the end of the file.
    convert::ModernIconRequest sixteen;
    sixteen.sizes = {16};
    ByteBuffer badIco =
        convert::makeModernIcon(encodePng(TestImage(16, 16, 0xFF00FF00)), sixteen).icon;
    // Bytes 18 and 19 must exist: the six-byte header and the first directory entry end at 22.
    ASSERT_GE(badIco.size(), 22u);
    // The entry's data offset is bytes 12 to 15 of the entry, little-endian, which is bytes 18 to
    // 21 of the file; setting its low two bytes to 0xFF raises it to at least 65535, past this
    // small file.
    badIco[18] = 0xFF;
    badIco[19] = 0xFF;  // the offset, far past the end
    put("bad.ico", badIco);
    for (const char* name : {"broken.svg", "bad.ico"}) {
        // Both bad inputs must fail with exit 1 and a single line starting with the program name
        // and the file's path.
        EXPECT_EQ(run({"--favicon", "-o", path("out.ico"), path(name)}), cli::exitFailed) << name;
        const auto reported = lines(err);
        ASSERT_EQ(reported.size(), 1u) << err;
        EXPECT_EQ(reported[0].rfind("icogen-convert: " + path(name) + ": ", 0), 0u) << err;
    }
    // Neither failure leaves out.ico or a temporary file.
    EXPECT_EQ(files(), (std::set<std::string>{"bad.ico", "broken.svg"}));
}

TEST_F(Modern, AnExistingIconIsReplacedOnlyWithForce) {
    put("a.png", encodePng(bands()));
    const ByteBuffer old(10, 0x5A);
    put("a.ico", old);
    // Without --force the existing a.ico blocks the run and keeps its ten bytes; with it the icon
    // holds the favicon's three images.
    EXPECT_EQ(run({"--favicon", path("a.png")}), cli::exitFailed);
    EXPECT_NE(err.find("already exists (--force replaces it)"), std::string::npos) << err;
    EXPECT_EQ(read("a.ico"), old);
    EXPECT_EQ(run({"--favicon", "--force", path("a.png")}), cli::exitOk) << err;
    EXPECT_EQ(imagesOf(read("a.ico")).size(), 3u);
}

// ---- looking inside icons ----------------------------------------------------------------------

// An icon holding the images of `first` followed by those of `second`, offsets moved on.
ByteBuffer joinIcons(const ByteBuffer& first, const ByteBuffer& second) {
    // The ICO image count is bytes 4 and 5, little-endian; directory entries of 16 bytes follow
    // the six-byte header, each holding its data offset in bytes 12 to 15.
    auto count = [](const ByteBuffer& b) { return std::size_t(b[4] | (b[5] << 8)); };
    const std::size_t a = count(first), b = count(second), total = a + b;
    ByteBuffer out(first.begin(), first.begin() + 6);
    // Only the low byte of the count is written and byte 5 is copied from first, so the joined
    // count is right while the total is below 256, as with the three images here.
    out[4] = static_cast<std::uint8_t>(total);
    auto entries = [&](const ByteBuffer& icon, std::size_t n, std::uint32_t shift) {
        for (std::size_t i = 0; i < n; ++i) {
            ByteBuffer entry(icon.begin() + 6 + 16 * i, icon.begin() + 6 + 16 * (i + 1));
            std::uint32_t offset =
                entry[12] | (entry[13] << 8) | (entry[14] << 16) | (std::uint32_t(entry[15]) << 24);
            offset += shift;
            for (int k = 0; k < 4; ++k) entry[12 + k] = std::uint8_t(offset >> (8 * k));
            out.insert(out.end(), entry.begin(), entry.end());
        }
    };
    // The joined directory is longer, so first's data moves from 6 + 16a to header and second's
    // data to just after first's; with a = 2 and b = 1, header is 54 and first's offsets grow by
    // 16.
    const std::uint32_t header = std::uint32_t(6 + 16 * total);
    // Everything after first's directory is taken as its data and copied as one block, so each
    // icon must hold its data after its directory.
    const std::size_t firstData = first.size() - (6 + 16 * a);
    entries(first, a, header - std::uint32_t(6 + 16 * a));
    entries(second, b, std::uint32_t(header + firstData - (6 + 16 * b)));
    out.insert(out.end(), first.begin() + 6 + 16 * a, first.end());
    out.insert(out.end(), second.begin() + 6 + 16 * b, second.end());
    return out;
}

TEST_F(Modern, ListPrintsOneLinePerImageWithTheNameWhenSeveral) {
    const ByteBuffer picture = encodePng(bands());
    put("p.png", picture);
    ASSERT_EQ(run({"--sizes", "16,48,256", path("p.png")}), cli::exitOk) << err;
    const ByteBuffer icon = read("p.ico");
    // The PNG's size is read from the directory, since it depends on the encoder.
    const std::string png256 = std::to_string(picture::listIconEntries(icon).entries[2].byteSize);
    // 40-byte header, 4 bytes a pixel, mask rows of 32-bit units.
    const std::vector<std::string> expected{"16x16 32-bit BMP 1128 bytes",
                                            "48x48 32-bit BMP 9640 bytes",
                                            "256x256 32-bit PNG " + png256 + " bytes"};
    ASSERT_EQ(run({"--list", path("p.ico")}), cli::exitOk) << err;
    EXPECT_EQ(lines(out), expected);

    put("q.ico", encodeIco(TestImage(32, 32, 0xFF123456)));
    // With several icons, each line starts with its icon's path and a colon.
    ASSERT_EQ(run({"--list", path("p.ico"), path("q.ico")}), cli::exitOk) << err;
    const auto listed = lines(out);
    ASSERT_EQ(listed.size(), 4u) << out;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listed[i], path("p.ico") + ": " + expected[i]);
    // That icon has one entry, so its image is the file less the six-byte header and one 16-byte
    // entry.
    EXPECT_EQ(listed[3], path("q.ico") + ": 32x32 24-bit BMP " +
                             std::to_string(read("q.ico").size() - 22) + " bytes");

    // Not an icon: named on stderr, the others still listed.
    ASSERT_EQ(run({"--list", path("p.png"), path("q.ico")}), cli::exitFailed);
    EXPECT_EQ(lines(err), std::vector<std::string>{"icogen-convert: " + path("p.png") +
                                                   ": not an icon file (ICO, CUR or ICNS)"});
    EXPECT_EQ(lines(out).size(), 1u);
    EXPECT_EQ(files(), (std::set<std::string>{"p.ico", "p.png", "q.ico"}));
}

TEST_F(Modern, ExtractNamesEachImageBesideItsIconAndReplacesOnlyWithForce) {
    const ByteBuffer red = encodePng(TestImage(20, 20, 0xFFFF0000));
    const ByteBuffer blue = encodePng(TestImage(20, 20, 0xFF0000FF));
    convert::ModernIconRequest request;
    request.sizes = {16, 48};
    const ByteBuffer redIcon = convert::makeModernIcon(red, request).icon;
    request.sizes = {16};
    const ByteBuffer blueIcon = convert::makeModernIcon(blue, request).icon;
    // The joined icon holds red 16, red 48 and blue 16 in that order; its name has a dot in it.
    put("two.v1.ico", joinIcons(redIcon, blueIcon));

    ASSERT_EQ(run({"--extract", path("two.v1.ico")}), cli::exitOk) << err;
    EXPECT_TRUE(out.empty() && err.empty());
    // Images are named after the icon with their side added, the whole stem two.v1 kept, and a
    // second image of the same side gets -2.
    EXPECT_EQ(files(), (std::set<std::string>{"two.v1.ico", "two.v1-16.png", "two.v1-16-2.png",
                                              "two.v1-48.png"}));
    auto colourOf = [&](const std::string& name) {
        const picture::DecodeResult d = picture::decodePicture(read(name));
        EXPECT_TRUE(d) << name;
        return d ? d.picture->pixels.at(0) : 0u;
    };
    EXPECT_EQ(colourOf("two.v1-16.png"), 0xFFFF0000u);
    EXPECT_EQ(colourOf("two.v1-48.png"), 0xFFFF0000u);
    EXPECT_EQ(colourOf("two.v1-16-2.png"), 0xFF0000FFu);

    // Round trip: the extracted image converted again gives the same pixels.
    ASSERT_EQ(run({"--sizes", "48", "-o", path("again.ico"), path("two.v1-48.png")}), cli::exitOk);
    // Converting the extracted 48 image at 48 again gives the same pixels as the red icon's 48
    // image, index 1.
    EXPECT_EQ(imageOf(read("again.ico"), 0).pixels, imageOf(redIcon, 1).pixels);

    const ByteBuffer mine(5, 0x42);
    put("two.v1-48.png", mine);
    // An existing output stops the extraction, and stderr holds three lines, one naming that file;
    // its bytes stay as they were.
    EXPECT_EQ(run({"--extract", path("two.v1.ico")}), cli::exitFailed);
    EXPECT_EQ(lines(err).size(), 3u) << err;
    EXPECT_NE(err.find(path("two.v1-48.png") + " already exists (--force replaces it)"),
              std::string::npos)
        << err;
    EXPECT_EQ(read("two.v1-48.png"), mine);
    // With --force the extraction goes through and the file holds the red 48 image again.
    EXPECT_EQ(run({"--extract", "--force", path("two.v1.ico")}), cli::exitOk) << err;
    EXPECT_EQ(colourOf("two.v1-48.png"), 0xFFFF0000u);
}

}  // namespace
}  // namespace icogen::test
