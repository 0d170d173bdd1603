// SVG pictures: told from their first element, sized from width/height or the viewBox, rendered
// by librsvg at the size asked for, never loading an outside file, and refused cleanly when
// broken or too large.
#include "picture/svg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "icon/png_image.h"
#include "picture/malformed_cases.h"
#include "picture/picture.h"
#include "picture/text_fixtures.h"

namespace icogen::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

using fixtures::bytesOf;
using fixtures::gzip;

std::string svg(const std::string& attributes, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

DecodeResult decode(const Bytes& bytes, std::uint32_t sizeHint = 0, Limits limits = {}) {
    DecodeOptions options;
    options.sizeHint = sizeHint;
    options.limits = limits;
    return decodePicture(bytes, options);
}

// --- Telling SVG from other bytes ------------------------------------------------------------

struct SniffCase {
    std::string name;
    Bytes bytes;
    std::optional<Kind> kind;
};

void PrintTo(const SniffCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<SniffCase> sniffCases() {
    const std::string root = svg("width=\"4\" height=\"4\"", "");
    const std::string prolog =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/svg11.dtd\" "
        "[ <!ENTITY e \"a > b\"> ]>\n<?other pi?>\n";
    return {
        {"Plain", bytesOf(root), Kind::Svg},
        {"FullProlog", bytesOf(prolog + root), Kind::Svg},
        {"PrefixedRoot",
         bytesOf("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"),
         Kind::Svg},
        // A line feed first is SVG here, not a PCX file.
        {"LineFeedFirst", bytesOf("\n" + root), Kind::Svg},
        {"Gzip", gzip(bytesOf(prolog + root)), Kind::Svg},
        {"HtmlWithSvgInside", bytesOf("<html><svg/></html>"), std::nullopt},
        {"SvgLikeName", bytesOf("<svgfoo/>"), std::nullopt},
        {"TextBeforeRoot", bytesOf("hello <svg/>"), std::nullopt},
        {"CommentNeverEnds", bytesOf("<!-- <svg/>"), std::nullopt},
        {"DoctypeNeverEnds", bytesOf("<!DOCTYPE svg [ <svg/>"), std::nullopt},
        {"GzipOfText", gzip(bytesOf("just text, no markup")), std::nullopt},
        {"GzipCutShort", Bytes{0x1F, 0x8B, 0x08, 0x00}, std::nullopt},
        {"PcxStaysPcx", Bytes{0x0A, 0x05, 0x01, 0x08}, Kind::Pcx},
    };
}

class SvgSniff : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SvgSniff, FirstElementDecides) {
    EXPECT_EQ(sniffKind(GetParam().bytes), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SvgSniff, ::testing::ValuesIn(sniffCases()),
                         [](const auto& info) { return info.param.name; });

// --- Own size ----------------------------------------------------------------------------------

struct SizeCase {
    std::string name;
    std::string attributes;
    std::uint32_t width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SvgOwnSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SvgOwnSize, IsRenderedWithoutASizeHint) {
    const SizeCase& c = GetParam();
    const auto r = decode(bytesOf(svg(c.attributes, "<rect width=\"100%\" height=\"100%\"/>")));
    ASSERT_TRUE(r) << failureName(r.failure);
    const Picture& p = *r.picture;
    EXPECT_EQ(p.kind, Kind::Svg);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.pixelWidth, c.width);
    EXPECT_EQ(p.pixelHeight, c.height);
    EXPECT_EQ(p.pixels.size(), std::size_t{c.width} * c.height);
    EXPECT_EQ(p.alphaUse, AlphaUse::OverBoard);
    EXPECT_TRUE(p.alphaMeaningful);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SvgOwnSize,
    ::testing::Values(SizeCase{"Pixels", "width=\"40\" height=\"20\"", 40, 20},
                      SizeCase{"FractionRoundsUp", "width=\"10.2\" height=\"5\"", 11, 5},
                      SizeCase{"Inches", "width=\"1in\" height=\"0.5in\"", 96, 48},
                      SizeCase{"ViewBoxOnly", "viewBox=\"0 0 300 150\"", 300, 150},
                      SizeCase{"PercentWithViewBox",
                               "width=\"100%\" height=\"100%\" viewBox=\"0 0 30 60\"", 30, 60},
                      SizeCase{"NoSizeAtAll", "", kSvgDefaultSide, kSvgDefaultSide}),
    [](const auto& info) { return info.param.name; });

// --- Rendering ----------------------------------------------------------------------------------

// Left half opaque red, the right half's top row half-transparent blue, the rest transparent.
const std::string kHalves = svg("width=\"40\" height=\"20\" viewBox=\"0 0 40 20\"",
                                "<rect width=\"20\" height=\"20\" fill=\"#f00\"/>"
                                "<rect x=\"20\" width=\"20\" height=\"1\" fill=\"#00f\" "
                                "fill-opacity=\"0.5\"/>");

TEST(SvgRender, LongerSideIsTheSizeHintWhetherSmallerOrLarger) {
    for (const std::uint32_t hint : {16u, 100u}) {
        const auto r = decode(bytesOf(kHalves), hint);
        ASSERT_TRUE(r) << failureName(r.failure);
        const Picture& p = *r.picture;
        EXPECT_EQ(p.pixelWidth, hint);
        EXPECT_EQ(p.pixelHeight, hint / 2);
        EXPECT_EQ(p.width, 40u);
        EXPECT_EQ(p.height, 20u);
    }
}

TEST(SvgRender, PixelsAreStraightAlphaTopDown) {
    const auto r = decode(bytesOf(kHalves), 16);
    ASSERT_TRUE(r);
    const Picture& p = *r.picture;  // 16 x 8: a pixel is 2.5 units
    EXPECT_EQ(p.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(p.pixels[7 * 16 + 7], 0xFFFF0000u);
    EXPECT_EQ(p.pixels[7 * 16 + 15], 0x00000000u);
    // The blue row covers 1 unit of the 2.5 of the top pixel row, at half opacity: about 20 %,
    // and its colour, made straight again, is pure blue.
    const std::uint32_t blue = p.pixels[12];
    EXPECT_NEAR(blue >> 24, 51, 2);
    EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu);
}

TEST(SvgRender, TextAndEntitiesAreDrawn) {
    // Text goes through pango and fontconfig, an entity through libxml2's DTD handling: the
    // leaks those keep are suppressed by name (tests/lsan-suppressions.txt), nothing else.
    const std::string text =
        "<!DOCTYPE svg [ <!ENTITY ink \"#000\"> ]>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"32\">"
        "<text x=\"2\" y=\"26\" font-size=\"28\" fill=\"&ink;\">Ab</text></svg>";
    const auto r = decode(bytesOf(text));
    ASSERT_TRUE(r) << failureName(r.failure);
    int inked = 0;
    for (const std::uint32_t p : r.picture->pixels) inked += (p >> 24) > 128;
    EXPECT_GT(inked, 40);
}

TEST(SvgRender, GzipRendersLikePlainText) {
    const auto plain = decode(bytesOf(kHalves), 32);
    const auto packed = decode(gzip(bytesOf(kHalves)), 32);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed.picture->pixels, plain.picture->pixels);
    EXPECT_EQ(packed.picture->kind, Kind::Svg);
}

TEST(SvgRender, DocumentRendersAnyRegionOntoAnySize) {
    auto opened = SvgDocument::open(bytesOf(kHalves));
    ASSERT_TRUE(opened.document);
    // The right half alone, stretched over 4 x 8 pixels: only its top row has anything.
    const auto r = opened.document->render(4, 8, {}, PixelRegion{20, 0, 20, 20});
    ASSERT_TRUE(r);
    EXPECT_EQ(r.picture->pixels[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.picture->pixels[4 * 7], 0u);
    // Each axis on its own: the whole onto 8 x 8.
    const auto square = opened.document->render(8, 8);
    ASSERT_TRUE(square);
    EXPECT_EQ(square.picture->pixels[8 * 7 + 3], 0xFFFF0000u);
    EXPECT_EQ(square.picture->pixels[8 * 7 + 4], 0u);
}

// --- Refused ------------------------------------------------------------------------------------

std::vector<test::BadCase> badCases() {
    // 10 levels of 10 uses each: 10^10 rectangles if librsvg had no limit.
    std::string bomb = "<rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 10; ++level) {
        bomb += "<g id=\"l" + std::to_string(level) + "\">";
        for (int k = 0; k < 10; ++k) bomb += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        bomb += "</g>";
    }
    Bytes cut = gzip(bytesOf(kHalves));
    cut.resize(cut.size() / 2);
    return {
        {"NotWellFormed", bytesOf(svg("width=\"4\" height=\"4\"", "<rect></svg>")),
         Failure::Corrupt},
        {"CutShort", bytesOf(kHalves.substr(0, kHalves.size() / 2)), Failure::Corrupt},
        {"ZeroWidth", bytesOf(svg("width=\"0\" height=\"4\"", "")), Failure::Corrupt},
        {"GzipCutShort", cut, Failure::Corrupt},
        {"UseBomb",
         bytesOf(svg("width=\"4\" height=\"4\"", "<defs>" + bomb +
                                                     "</defs>"
                                                     "<use href=\"#l10\"/>")),
         Failure::Corrupt},
        {"OwnSizeBeyondLimits", bytesOf(svg("width=\"100000\" height=\"100000\"", "")),
         Failure::TooLarge},
    };
}

class SvgRefused : public ::testing::TestWithParam<test::BadCase> {};

TEST_P(SvgRefused, WithTheRightReason) {
    const auto started = std::chrono::steady_clock::now();
    test::expectRefused(decode(GetParam().bytes), GetParam().failure);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(Malformed, SvgRefused, ::testing::ValuesIn(badCases()), test::badCaseName);

TEST(SvgLimits, GzipInflatesOnlyUpToItsLimit) {
    std::string huge = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--";
    huge.append(static_cast<std::size_t>(kSvgMaxInflatedBytes), ' ');
    huge += "--></svg>";
    test::expectRefused(decode(gzip(bytesOf(huge))), Failure::TooLarge);
}

TEST(SvgLimits, ApplyToTheRenderedSize) {
    const Bytes big = bytesOf(svg("width=\"100000\" height=\"50000\"",
                                  "<rect width=\"100%\" "
                                  "height=\"100%\"/>"));
    // Declared far beyond the limits, but wanted at 64: fine.
    const auto small = decode(big, 64);
    ASSERT_TRUE(small) << failureName(small.failure);
    EXPECT_EQ(small.picture->pixelWidth, 64u);
    EXPECT_EQ(small.picture->pixelHeight, 32u);
    EXPECT_EQ(small.picture->width, 100000u);
    // A modest picture rendered beyond the caller's limits is not.
    Limits tight;
    tight.maxSide = 100;
    test::expectRefused(decode(bytesOf(kHalves), 128, tight), Failure::TooLarge);
    tight.maxSide = 65535;
    tight.maxPixels = 40 * 20 - 1;
    test::expectRefused(decode(bytesOf(kHalves), 0, tight), Failure::TooLarge);
}

// --- Outside files ------------------------------------------------------------------------------

std::string base64(const Bytes& in) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) |
                                (i + 2 < in.size() ? in[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < in.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Counts what inotify reports about a folder: any open or read of a file in it.
class FolderWatch {
  public:
    explicit FolderWatch(const std::filesystem::path& folder) {
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FolderWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // The names of the files touched since the last call.
    std::vector<std::string> touched() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                names.push_back(e->len ? e->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

  private:
    int fd_ = -1;
};

TEST(SvgOutsideFiles, AreNeverOpenedAndLeaveNoTrace) {
    char pattern[] = "/tmp/icogen-svg-refs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::vector<std::uint32_t> red(8 * 8, 0xFFFF0000);
    const ByteBuffer png = icon::encodePng(8, 8, red);
    const auto write = [&](const char* name, std::span<const std::uint8_t> data) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    };
    write("red.png", png);
    write("style.css", bytesOf(".outside { fill: #f00 }"));
    write("other.svg", bytesOf(svg("", "<rect id=\"r\" width=\"8\" height=\"8\" fill=\"#f00\"/>")));
    const std::string abs = (folder / "red.png").string();

    // Every kind of reference to the folder, each placed on its own 8-pixel square of a 48 x 8
    // picture; the last square holds the same image inline, which must show.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/css\" href=\"style.css\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"48\" height=\"8\">"
        "<style>@import url(\"style.css\");</style>"
        "<image href=\"" +
        abs +
        "\" width=\"8\" height=\"8\"/>"
        "<image xlink:href=\"file://" +
        abs +
        "\" x=\"8\" width=\"8\" height=\"8\"/>"
        "<image href=\"red.png\" x=\"16\" width=\"8\" height=\"8\"/>"
        "<use href=\"other.svg#r\" x=\"24\"/>"
        "<rect class=\"outside\" x=\"32\" width=\"8\" height=\"8\" fill=\"none\"/>"
        "<xi:include href=\"other.svg\"/>"
        "<image href=\"data:image/png;base64," +
        base64(png) +
        "\" x=\"40\" width=\"8\" "
        "height=\"8\"/></svg>";

    // Relative references would resolve against the working folder: make it the one watched.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.ok());
    const auto r = decode(bytesOf(text));
    const std::vector<std::string> touched = watch.touched();
    std::filesystem::current_path(previous);

    ASSERT_TRUE(r) << failureName(r.failure);
    EXPECT_TRUE(touched.empty()) << "opened: " << touched.front();
    const Picture& p = *r.picture;
    ASSERT_EQ(p.pixelWidth, 48u);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            EXPECT_EQ(p.pixels[y * 48 + x], x < 40 ? 0u : 0xFFFF0000u) << x << "," << y;

    // The watch does see a file being read.
    std::ifstream(folder / "red.png").get();
    EXPECT_FALSE(watch.touched().empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace icogen::picture
