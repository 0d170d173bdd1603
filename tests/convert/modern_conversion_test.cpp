// The modern conversion end to end: pictures of every transparency kind made here, converted at
// many sizes under each fit, and the icons read back image by image (directory, AND mask,
// pixels); round trips, per-size sources, --list and --extract, and every refusal.
#include "convert/modern_conversion.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "icon/icns.h"
#include "icon/modern_icon.h"
#include "icon/png_image.h"
#include "picture/dib_fixtures.h"
#include "picture/svg.h"

namespace icogen::convert {
namespace {

// The Windows build draws no SVG (svgReadable): what needs it is skipped there.
#define SKIP_WITHOUT_SVG() \
    if (!picture::svgReadable()) GTEST_SKIP() << "this build draws no SVG"

using Bytes = std::vector<std::uint8_t>;
using picture::Failure;
using picture::Fit;

// Pixels are 32-bit with alpha in the top byte, which is what every `>> 24` below reads; these
// three are fully opaque.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// --- Pictures ----------------------------------------------------------------------------------

// A w x h picture from a function of the pixel centre (in 0..1 units of each side).
std::vector<std::uint32_t> paint(std::uint32_t w, std::uint32_t h,
                                 const std::function<std::uint32_t(double, double)>& at) {
    // Row-major, top row first, so pixel (x, y) is at y * w + x.
    std::vector<std::uint32_t> px(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            px[std::size_t{y} * w + x] = at((x + 0.5) / w, (y + 0.5) / h);
    return px;
}

// A green disc filling most of the square, on transparent corners.
std::uint32_t disc(double u, double v) {
    // The radius is 0.45 of the side, so the four corners (distance ≈ 0.707 from the centre) stay
    // transparent at any size.
    return std::hypot(u - 0.5, v - 0.5) < 0.45 ? kGreen : 0x00000000;
}

// A 24-bit BMP, 60 x 30: left half red, right half blue.
Bytes opaqueBmp() {
    // The alpha byte is dropped below, because a 24-bit row holds only the colour.
    const auto px = paint(60, 30, [](double u, double) { return u < 0.5 ? kRed : kBlue; });
    picture::fixtures::Rows rows(30);
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 60; ++x) rows[y].push_back(px[y * 60 + x] & 0xFFFFFF);
    picture::fixtures::DibFields s;
    s.width = 60;
    s.height = 30;
    // The other DibFields are left at their defaults, so this is a plain 24-bit header.
    return picture::fixtures::bmpFile(s, picture::fixtures::packRows(rows, 24));
}

// A 32-bit BMP with a V5 header declaring alpha: the disc, 40 x 40.
Bytes alphaBmp() {
    // Unlike opaqueBmp, the rows keep the alpha byte, so the disc's transparent corners reach the
    // file.
    const auto px = paint(40, 40, disc);
    picture::fixtures::Rows rows(40);
    for (std::uint32_t y = 0; y < 40; ++y)
        rows[y].assign(px.begin() + y * 40, px.begin() + y * 40 + 40);
    picture::fixtures::DibFields s;
    s.headerSize = 124;
    s.width = 40;
    s.height = 40;
    s.bitCount = 32;
    // Compression 3 is BI_BITFIELDS: the four header masks say where red, green, blue and alpha
    // sit in each 32-bit pixel.
    s.compression = 3;
    s.headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    return picture::fixtures::bmpFile(s, picture::fixtures::packRows(rows, 32));
}

Bytes discPng(std::uint32_t side) {
    // The pixels go to the encoder as painted, so the PNG keeps the disc's alpha.
    return icon::encodePng(side, side, paint(side, side, disc));
}

// giflib's output callback: the buffer given to EGifOpen comes back as UserData. Returning the
// full length reports that every byte was taken.
int appendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A 30 x 60 GIF: a transparent screen with a green disc-less middle band (rows 20..39) of red.
Bytes tallGif() {
    Bytes out;
    int error = 0;
    // EGifOpen allocates the handle; EGifCloseFile below writes the trailer and frees it, after
    // which `out` holds the whole file.
    GifFileType* gif = EGifOpen(&out, appendGif, &error);
    GifColorType colours[2] = {{0, 0, 0}, {255, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // Selects GIF89, the version that carries the graphics control extension used for
    // transparency.
    EGifSetGifVersion(gif, true);
    // The logical screen is 30 wide and 60 high, with colour index 0 as background.
    EGifPutScreenDesc(gif, 30, 60, 8, 0, map);
    const GifByteType gce[4] = {0x01, 0, 0, 0};  // index 0 is transparent
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    EGifPutImageDesc(gif, 0, 0, 30, 60, false, nullptr);
    std::vector<GifPixelType> line(30);
    for (int y = 0; y < 60; ++y) {
        // Index 1 (red) fills rows 20 to 39. Every other row is index 0, which the extension above
        // makes transparent.
        std::fill(line.begin(), line.end(), y >= 20 && y < 40 ? 1 : 0);
        EGifPutLine(gif, line.data(), 30);
    }
    EGifCloseFile(gif, &error);
    // The screen descriptor took its own copy of the map, so it is freed here.
    GifFreeMapObject(map);
    return out;
}

// An icon of the disc at 16, 32 and 64: the source with several images.
Bytes discIco() {
    std::vector<icon::IconImage> ims;
    // Each side gets the disc painted at that size, not scaled from another image.
    for (const std::uint32_t s : {16u, 32u, 64u}) ims.push_back({s, paint(s, s, disc)});
    return icon::writeModernIcon(ims).bytes;
}

// 200 x 100: the disc's green circle of radius 45 centred at (100, 50) on transparency.
const std::string kSvgLogo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
    "<circle cx=\"100\" cy=\"50\" r=\"45\" fill=\"#0f0\"/></svg>";

// --- Reading the icons back ------------------------------------------------------------------

struct Image {
    // Width as listed in the directory; readIcon checks that it equals the height.
    std::uint32_t side = 0;
    // True when the entry is stored as PNG, in which case `mask` stays empty.
    bool png = false;
    std::vector<std::uint32_t> pixels;
    std::vector<bool> mask;  // bitmap images only: the AND mask, top-down
};

std::uint32_t u32At(const Bytes& b, std::size_t at) {
    // Little-endian, as every ICO field is. The top byte is cast so the shift by 24 is done
    // unsigned.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Every image of an icon through the decoder, with the AND mask of bitmaps read here.
std::vector<Image> readIcon(const Bytes& file) {
    std::vector<Image> out;
    const auto dir = picture::listIconEntries(file);
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions returning
    // void.
    EXPECT_TRUE(dir);
    for (const auto& e : dir.entries) {
        Image im;
        im.side = static_cast<std::uint32_t>(e.width);
        im.png = e.png;
        EXPECT_EQ(e.width, e.height);
        EXPECT_FALSE(e.problem);
        const auto r = picture::decodeIconEntry(file, e.index);
        EXPECT_TRUE(r);
        // A failed decode ends the list early, so the callers' size checks report it.
        if (!r) return out;
        im.pixels = r.picture->pixels;
        if (!e.png) {
            // Each mask row is one bit a pixel, padded to a multiple of 32 bits. For side 16 that
            // is 4 bytes, of which 2 are used.
            const std::size_t stride = (im.side + 31) / 32 * 4;
            // The AND mask follows the 40-byte BITMAPINFOHEADER and the 32-bit colour pixels, side
            // * side * 4 bytes.
            const std::size_t mask = e.offset + 40 + std::size_t{im.side} * im.side * 4;
            for (std::uint32_t y = 0; y < im.side; ++y)
                for (std::uint32_t x = 0; x < im.side; ++x)
                    im.mask.push_back(
                        (file[mask + (im.side - 1 - y) * stride + x / 8] >> (7 - x % 8)) & 1);
        }
        out.push_back(std::move(im));
    }
    return out;
}

// --- The table: sizes x fit x transparency kinds ----------------------------------------------

enum class Shape { Wide, Tall, Square };

struct KindCase {
    std::string name;
    std::function<Bytes()> make;
    // Used to demand alpha 255 everywhere inside the covered span.
    bool opaque;              // no transparency of its own
    Shape shape;              // for contain's placement
    // Checked only at the first and last pixel, and only for sides of 16 or more.
    bool transparentCorners;  // under every fit
    // Zero means no centre check (the opaque BMP's centre falls on its red/blue seam).
    std::uint32_t centre;     // colour at the centre of every image
};

std::vector<KindCase> kindCases() {
    return {
        {"OpaqueBmp", opaqueBmp, true, Shape::Wide, false, 0},
        {"AlphaBmp", alphaBmp, false, Shape::Square, true, kGreen},
        {"AlphaPng", [] { return discPng(64); }, false, Shape::Square, true, kGreen},
        {"GifTransparentIndex", tallGif, false, Shape::Tall, true, kRed},
        {"IcoSeveralImages", discIco, false, Shape::Square, true, kGreen},
        {"Svg", [] { return bytesOf(kSvgLogo); }, false, Shape::Wide, true, kGreen},
    };
}

struct TableCase {
    KindCase kind;
    Fit fit;
};

// Lets gtest print a case as its kind and fit instead of raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.kind.name << "/" << picture::fitName(c.fit);
}

class ModernTable : public ::testing::TestWithParam<TableCase> {};

// Rows and columns contain covers: the longer side fills, the other rounds to nearest (>= 1).
void coveredSpan(std::uint32_t side, Shape shape, bool rows, std::uint32_t& from,
                 std::uint32_t& to) {
    from = 0;
    to = side;
    // A wide picture under contain is short in its rows (vertical extent), and a tall one in its
    // columns. Square pictures, and every fit other than contain, cover the whole side.
    const bool shortAxis = (shape == Shape::Wide && rows) || (shape == Shape::Tall && !rows);
    if (!shortAxis) return;
    const std::uint32_t length = std::max<std::uint32_t>(1, (side + 1) / 2);  // aspect 2:1
    // The short span is centred. Side 255 gives length 128, from 63 to 191; side 16 gives 4 to 12;
    // side 1 gives the single pixel 0 to 1.
    from = (side - length) / 2;
    to = from + length;
}

TEST_P(ModernTable, EverySizeReadsBackWithItsShapeAndTransparency) {
    const TableCase& c = GetParam();
    if (c.kind.name == "Svg") SKIP_WITHOUT_SVG();
    const Bytes source = c.kind.make();
    ModernIconRequest request;
    // Unsorted on purpose, with the edge sizes 1 and 255 and 256. The icon's images must come back
    // in ascending order, as checked against `ascending`.
    request.sizes = {48, 1, 16, 24, 255, 256};
    request.fit = c.fit;
    const auto result = makeModernIcon(source, request);
    ASSERT_TRUE(result) << (result.failure ? picture::failureName(*result.failure) : "request");
    const auto images = readIcon(result.icon);
    ASSERT_EQ(images.size(), 6u);
    const std::vector<std::uint32_t> ascending{1, 16, 24, 48, 255, 256};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& im = images[i];
        const std::uint32_t s = im.side;
        SCOPED_TRACE("side " + std::to_string(s));
        ASSERT_EQ(s, ascending[i]);
        // Only the 256 image is stored as PNG; every smaller one is a bitmap with an AND mask.
        EXPECT_EQ(im.png, s == 256);
        ASSERT_EQ(im.pixels.size(), std::size_t{s} * s);
        // The mask is set exactly where alpha is below half.
        for (std::size_t k = 0; k < im.mask.size(); ++k)
            ASSERT_EQ(im.mask[k], (im.pixels[k] >> 24) < 128) << "pixel " << k;

        std::uint32_t y0, y1, x0, x1;
        // Only contain keeps the picture's shape; stretch and cover are checked as if the picture
        // were square, so the whole image counts as inside.
        coveredSpan(s, c.fit == Fit::Contain ? c.kind.shape : Shape::Square, true, y0, y1);
        coveredSpan(s, c.fit == Fit::Contain ? c.kind.shape : Shape::Square, false, x0, x1);
        int wrong = 0;
        for (std::uint32_t y = 0; y < s; ++y)
            for (std::uint32_t x = 0; x < s; ++x) {
                const std::uint32_t a = im.pixels[std::size_t{y} * s + x] >> 24;
                const bool inside = y >= y0 && y < y1 && x >= x0 && x < x1;
                // Counting faults rather than asserting per pixel keeps a wrong placement to one
                // failure line.
                if (!inside && a != 0) ++wrong;                    // contain leaves it clear
                if (inside && c.kind.opaque && a != 255) ++wrong;  // opaque stays opaque
            }
        EXPECT_EQ(wrong, 0);
        if (s >= 16 && c.kind.transparentCorners) {
            EXPECT_EQ(im.pixels[0] >> 24, 0u);
            EXPECT_EQ(im.pixels[std::size_t{s} * s - 1] >> 24, 0u);
            if (!im.png) {
                EXPECT_TRUE(im.mask[0] && im.mask.back());
            }
        }
        if (s >= 16 && c.kind.centre) {
            // The pixel just below and right of the middle, row s / 2 and column s / 2.
            const std::uint32_t centre = im.pixels[std::size_t{s / 2} * s + s / 2];
            EXPECT_EQ(centre, c.kind.centre) << std::hex << centre;
        }
    }
}

// Six kinds times three fits: 18 cases, with kinds in the outer loop.
std::vector<TableCase> tableCases() {
    std::vector<TableCase> out;
    for (const KindCase& k : kindCases())
        for (const Fit f : {Fit::Contain, Fit::Stretch, Fit::Cover}) out.push_back({k, f});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModernTable, ::testing::ValuesIn(tableCases()),
                         [](const auto& info) {
                             // The instance name is the kind and the fit, matching PrintTo.
                             return info.param.kind.name + "_" +
                                    std::string(picture::fitName(info.param.fit));
                         });

TEST(ModernFit, OpaqueWidePictureKeepsItsHalvesUnderEachFit) {
    ModernIconRequest request;
    request.sizes = {16};
    for (const Fit fit : {Fit::Contain, Fit::Stretch, Fit::Cover}) {
        request.fit = fit;
        // The result is not checked; a failed conversion shows up as a size mismatch on the next
        // line.
        const auto images = readIcon(makeModernIcon(opaqueBmp(), request).icon);
        ASSERT_EQ(images.size(), 1u);
        const auto& px = images[0].pixels;
        // Red left of the middle, blue right of it, whatever the fit.
        EXPECT_EQ(px[8 * 16 + 7], kRed) << picture::fitName(fit);
        EXPECT_EQ(px[8 * 16 + 8], kBlue) << picture::fitName(fit);
    }
}

TEST(ModernFit, SvgCoverRendersTheCentreOnly) {
    SKIP_WITHOUT_SVG();
    // Thirds: red, green, blue; cover keeps exactly the green middle.
    const std::string thirds =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"100\">"
        "<rect width=\"100\" height=\"100\" fill=\"#f00\"/>"
        "<rect x=\"100\" width=\"100\" height=\"100\" fill=\"#0f0\"/>"
        "<rect x=\"200\" width=\"100\" height=\"100\" fill=\"#00f\"/></svg>";
    ModernIconRequest request;
    request.sizes = {16, 32};
    request.fit = Fit::Cover;
    // The 300 x 100 picture cropped to its central square is the green third alone, so every pixel
    // of both sizes must be exactly green.
    const auto images = readIcon(makeModernIcon(bytesOf(thirds), request).icon);
    ASSERT_EQ(images.size(), 2u);
    for (const Image& im : images)
        for (const std::uint32_t p : im.pixels) ASSERT_EQ(p, kGreen);
    // Stretch keeps all three.
    request.fit = Fit::Stretch;
    const auto stretched = readIcon(makeModernIcon(bytesOf(thirds), request).icon);
    // Row 0 of the 32 image: column 0 falls in the first third, column 16 in the middle one (32 /
    // 3 ≈ 10.7 a third), and column 31 in the last.
    EXPECT_EQ(stretched[1].pixels[0], kRed);
    EXPECT_EQ(stretched[1].pixels[16], kGreen);
    EXPECT_EQ(stretched[1].pixels[31], kBlue);
}

// --- Round trips ---------------------------------------------------------------------------------

const std::vector<std::uint32_t> kAppSizes{16, 24, 32, 48, 64, 128, 256};

TEST(ModernRoundTrip, ConvertingTheIconAgainGivesTheSameFile) {
    ModernIconRequest request;
    request.sizes = kAppSizes;
    const auto first = makeModernIcon(discPng(300), request);
    ASSERT_TRUE(first);
    // The icon just made is fed back in as a source with the same sizes. Identical bytes mean each
    // image is taken as it is, without a lossy rescale.
    const auto again = makeModernIcon(first.icon, request);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.icon, first.icon);
}

TEST(ModernRoundTrip, ExtractedImagesConvertBackToTheSamePixels) {
    SKIP_WITHOUT_SVG();
    ModernIconRequest request;
    request.sizes = kAppSizes;
    const auto icon = makeModernIcon(bytesOf(kSvgLogo), request);
    ASSERT_TRUE(icon);
    const auto original = readIcon(icon.icon);
    // One extracted PNG a directory entry, named by its side; all these sizes are square.
    const Extraction extracted = extractImages(icon.icon);
    ASSERT_FALSE(extracted.failure);
    ASSERT_EQ(extracted.images.size(), kAppSizes.size());
    for (std::size_t i = 0; i < kAppSizes.size(); ++i) {
        const ExtractedImage& e = extracted.images[i];
        EXPECT_EQ(e.suffix, std::to_string(kAppSizes[i]));
        ASSERT_FALSE(e.png.empty());
        ModernIconRequest one;
        one.sizes = {kAppSizes[i]};
        // Each PNG is converted at its own size only, so any change would come from the conversion
        // itself.
        const auto back = readIcon(makeModernIcon(e.png, one).icon);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].pixels, original[i].pixels) << "size " << kAppSizes[i];
    }
}

// --- Several images and own sources
// ---------------------------------------------------------------

TEST(ModernSources, EachSizeTakesTheImageThatScalesBest) {
    // An icon whose sizes differ in colour: 16 red, 32 green, 64 blue.
    std::vector<icon::IconImage> ims;
    const std::uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        // 16u << i gives sides 16, 32 and 64.
        const std::uint32_t s = 16u << i;
        ims.push_back({s, std::vector<std::uint32_t>(std::size_t{s} * s, colours[i])});
    }
    const Bytes ico = icon::writeModernIcon(ims).bytes;
    ModernIconRequest request;
    request.sizes = {8, 16, 20, 32, 48, 64, 100};
    const auto images = readIcon(makeModernIcon(ico, request).icon);
    ASSERT_EQ(images.size(), 7u);
    // The expected colours show how a source image is picked. Sizes 8 and 16 take the 16 image.
    // Size 20 takes 32, shrinking it, though 16 is nearer. Size 48 takes 64, and 100, above every
    // image, enlarges the largest.
    const std::uint32_t expected[] = {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kBlue};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(images[i].pixels[0], expected[i]) << "size " << images[i].side;
}

TEST(ModernSources, AnIcnsFileGivesEachSizeTheImageThatScalesBest) {
    // 16 red (run-length), 32 green (run-length and PNG), 64 blue (PNG).
    std::vector<icon::IcnsImage> ims;
    const std::uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t s = 16u << i;
        ims.push_back({s, std::vector<std::uint32_t>(std::size_t{s} * s, colours[i])});
    }
    // Same table as the ICO test above, so both containers must choose images by the same rule.
    const icon::IcnsResult icns = icon::writeIcns(ims);
    ASSERT_TRUE(icns);
    ModernIconRequest request;
    request.sizes = {8, 16, 20, 32, 48, 64, 100};
    const auto result = makeModernIcon(icns.bytes, request);
    ASSERT_TRUE(result);
    const auto images = readIcon(result.icon);
    ASSERT_EQ(images.size(), 7u);
    const std::uint32_t expected[] = {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kBlue};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(images[i].pixels[0], expected[i]) << "size " << images[i].side;
}

TEST(ModernSources, ABrokenBestImageGivesWayToTheNext) {
    Bytes ico = discIco();
    // Break the 64 image's header: 32 is then the best for 48 (enlarged).
    const std::size_t at = u32At(ico, 6 + 2 * 16 + 12);
    // Overwrites the first byte of that image's data.
    ico[at] = 66;
    ModernIconRequest request;
    request.sizes = {48};
    const auto result = makeModernIcon(ico, request);
    ASSERT_TRUE(result);
    // Centre pixel of the 48 image, inside the disc whatever image it came from; green confirms a
    // disc image was used.
    EXPECT_EQ(readIcon(result.icon)[0].pixels[24 * 48 + 24], kGreen);
}

TEST(ModernSources, ASizeFromItsOwnPicture) {
    // A 4 x 4 picture given as the source for size 16 only, and enlarged to fill it.
    const Bytes blue = icon::encodePng(4, 4, std::vector<std::uint32_t>(16, kBlue));
    ModernIconRequest request;
    request.sizes = {16, 32};
    request.sources = {{16, blue}};
    const auto images = readIcon(makeModernIcon(discPng(64), request).icon);
    ASSERT_EQ(images.size(), 2u);
    for (const std::uint32_t p : images[0].pixels) ASSERT_EQ(p, kBlue);
    // Size 32 still comes from the main picture, the disc.
    EXPECT_EQ(images[1].pixels[16 * 32 + 16], kGreen);

    const Bytes junk = bytesOf("not a picture");
    request.sources = {{32, junk}};
    const auto failed = makeModernIcon(discPng(64), request);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.failure, Failure::NotAPicture);
    // The failure names the size whose own source could not be read, not the main picture.
    EXPECT_EQ(failed.failedSource, 32u);
}

// --- Refusals
// ----------------------------------------------------------------------------------------

struct RequestCase {
    std::string name;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> sourceSides;
    RequestError error;
};

void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class ModernRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ModernRequest, IsRefusedBeforeAnyPictureIsRead) {
    const RequestCase& c = GetParam();
    const Bytes other = discPng(8);
    ModernIconRequest request;
    request.sizes = c.sizes;
    for (const std::uint32_t s : c.sourceSides) request.sources.push_back({s, other});
    // The main picture is junk: a request error must come first.
    const auto result = makeModernIcon(bytesOf("junk"), request);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.requestError, c.error);
    EXPECT_FALSE(result.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ModernRequest,
    ::testing::Values(RequestCase{"NoSizes", {}, {}, RequestError::BadSizes},
                      RequestCase{"Zero", {0, 16}, {}, RequestError::BadSizes},
                      RequestCase{"Above256", {16, 257}, {}, RequestError::BadSizes},
                      RequestCase{"Twice", {16, 32, 16}, {}, RequestError::BadSizes},
                      RequestCase{"SourceNotListed", {16, 32}, {48}, RequestError::SourceNotListed},
                      RequestCase{"SourceTwice", {16, 32}, {16, 16}, RequestError::SourceTwice}),
    [](const auto& info) { return info.param.name; });

struct FailureCase {
    std::string name;
    std::function<Bytes()> make;
    Failure failure;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ModernFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ModernFailure, GivesTheReasonAndNoIcon) {
    if (GetParam().name.find("Svg") != std::string::npos) SKIP_WITHOUT_SVG();
    ModernIconRequest request;
    request.sizes = {16, 256};
    for (const Fit fit : {Fit::Contain, Fit::Cover}) {
        // Each picture failure must be the same under a fit that keeps the whole picture and under
        // one that crops it.
        request.fit = fit;
        const auto result = makeModernIcon(GetParam().make(), request);
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.icon.empty());
        EXPECT_EQ(result.failure, GetParam().failure);
        // The main picture failed, and no per-size source was given, so no source is named.
        EXPECT_FALSE(result.failedSource);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ModernFailure,
    ::testing::Values(
        FailureCase{"NotAPicture", [] { return bytesOf("hello"); }, Failure::NotAPicture},
        FailureCase{"BrokenSvg",
                    [] { return bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"); },
                    Failure::Corrupt},
        FailureCase{"SvgDeclaringAnAbsurdSize",
                    [] {
                        return bytesOf(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "width=\"1e12\" height=\"1\"/>");
                    },
                    Failure::TooLarge},
        FailureCase{"IcoWithOnlyBadEntries",
                    [] {
                        Bytes ico = discIco();
                        // Every directory entry's image is broken as in
                        // ABrokenBestImageGivesWayToTheNext. With none left to fall back on, the
                        // whole picture counts as corrupt.
                        for (std::size_t e = 0; e < 3; ++e) ico[u32At(ico, 6 + 16 * e + 12)] = 66;
                        return ico;
                    },
                    Failure::Corrupt},
        FailureCase{"BmpBeyondTheLimits",
                    [] {
                        picture::fixtures::DibFields s;
                        s.width = 70000;
                        s.height = 1;
                        // The buffer holds a full 24-bit row of 70000 pixels, so the refusal comes
                        // from the width rather than from missing data.
                        return picture::fixtures::bmpFile(s, Bytes(70000 * 3 + 4));
                    },
                    Failure::TooLarge}),
    [](const auto& info) { return info.param.name; });

TEST(ModernSvg, OutsideReferencesAreLeftOut) {
    SKIP_WITHOUT_SVG();
    // The referenced file exists; the icon is made without it.
    const std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<image href=\"file://" ICOGEN_SOURCE_DIR
        "/src/widgets/resources/app_icon.ico\" "
        "width=\"16\" height=\"16\"/><rect width=\"4\" height=\"4\" fill=\"#f00\"/></svg>";
    ModernIconRequest request;
    request.sizes = {16};
    const auto images = readIcon(makeModernIcon(bytesOf(text), request).icon);
    ASSERT_EQ(images.size(), 1u);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(images[0].pixels[y * 16 + x], x < 4 && y < 4 ? kRed : 0u);
}

// --- Size lists, --list, --extract ------------------------------------------------------------

TEST(ListAndExtract, ListEveryImageAndNameThemLikeIcotool) {
    std::vector<icon::IconImage> ims{{16, std::vector<std::uint32_t>(256, kRed)},
                                     {32, std::vector<std::uint32_t>(1024, kGreen)},
                                     {256, std::vector<std::uint32_t>(65536, kBlue)}};
    Bytes ico = icon::writeModernIcon(ims).bytes;
    // Make the 32 image 32 x 16 (its header only), and append a second 16 image by hand:
    // a copy of entry 0 in a fourth directory slot.
    const std::size_t at32 = u32At(ico, 6 + 16 + 12);
    ico[at32 + 8] = 32;  // height field: 2 x 16
    // Header and the three original entries come first, then a copy of entry 0 as a fourth entry,
    // then all image data unchanged.
    Bytes withFourth(ico.begin(), ico.begin() + 6 + 16 * 3);
    withFourth.insert(withFourth.end(), ico.begin() + 6, ico.begin() + 6 + 16);
    withFourth.insert(withFourth.end(), ico.begin() + 6 + 16 * 3, ico.end());
    // The count field at byte 4 of the icon header (low byte; the high byte is already zero).
    withFourth[4] = 4;
    for (std::size_t e = 0; e < 4; ++e) {
        // The inserted 16-byte entry moves all image data 16 bytes later, so every entry's offset,
        // the copy's included, is raised by 16.
        const std::uint32_t offset = u32At(withFourth, 6 + 16 * e + 12) + 16;
        for (int k = 0; k < 4; ++k)
            withFourth[6 + 16 * e + 12 + k] = static_cast<std::uint8_t>(offset >> (8 * k));
    }
    const auto dir = picture::listIconEntries(withFourth);
    ASSERT_TRUE(dir);
    // width, height, bits a pixel, PNG, bytes
    using Listed = std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, bool, std::uint64_t>;
    std::vector<Listed> listed;
    for (const auto& e : dir.entries)
        listed.emplace_back(e.width, e.height, e.bitCount, e.png, e.byteSize);
    // Entry 2's size field (+8) holds the PNG's byte count, which the listing must repeat.
    const std::size_t pngSize = u32At(ico, 6 + 32 + 8);
    // A 16 bitmap is 40 header bytes plus 16 × 16 × 4 pixel bytes plus 16 mask rows of 4 bytes: 40
    // + 1024 + 64 = 1128. The altered entry keeps its 32 x 32 data (40 + 4096 + 128 = 4264) while
    // its header height makes it list as 32 x 16.
    EXPECT_EQ(listed, (std::vector<Listed>{{16, 16, 32, false, 1128},
                                           {32, 16, 32, false, 4264},
                                           {256, 256, 32, true, pngSize},
                                           {16, 16, 32, false, 1128}}));

    const Extraction x = extractImages(withFourth);
    ASSERT_EQ(x.images.size(), 4u);
    EXPECT_EQ(x.images[0].suffix, "16");
    // A non-square image's suffix gives width x height. A second image of an already-named size
    // gets "-2".
    EXPECT_EQ(x.images[1].suffix, "32x16");
    EXPECT_EQ(x.images[2].suffix, "256");
    EXPECT_EQ(x.images[3].suffix, "16-2");
    const auto png = picture::decodePicture(x.images[2].png);
    ASSERT_TRUE(png);
    // The PNG entry is extracted as its own bytes, so it decodes to the very pixels written.
    EXPECT_EQ(png.picture->pixels, ims[2].pixels);
    // A source that is no icon fails as a whole.
    EXPECT_EQ(extractImages(bytesOf("nope")).failure, Failure::NotAPicture);
}

TEST(ListAndExtract, BrokenImagesAreNamedAndSkipped) {
    Bytes ico = discIco();
    // Breaks entry 1 (the 32 image), as in ABrokenBestImageGivesWayToTheNext.
    ico[u32At(ico, 6 + 16 + 12)] = 66;
    const auto dir = picture::listIconEntries(ico);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.entries[1].problem, Failure::Corrupt);
    const Extraction x = extractImages(ico);
    ASSERT_EQ(x.images.size(), 3u);
    // The broken image keeps its slot, with no bytes and its reason, so later images keep their
    // positions.
    EXPECT_TRUE(x.images[1].png.empty());
    EXPECT_EQ(x.images[1].failure, Failure::Corrupt);
    EXPECT_FALSE(x.images[2].png.empty());
}

TEST(ListAndExtract, IcnsImagesAreListedAndExtractedLikeIconImages) {
    std::vector<icon::IcnsImage> ims;
    for (const std::uint32_t s : {16u, 32u}) ims.push_back({s, paint(s, s, disc)});
    Bytes icns = icon::writeIcns(ims).bytes;
    // One more image, in JPEG 2000: listed, never extracted.
    const Bytes jpeg2000 = {'i', 'c', '0', '8', 0,    0,    0,    24,   0, 0, 0, 0x0C,
                            'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0};
    // An extra element appended after the existing ones.
    icns.insert(icns.end(), jpeg2000.begin(), jpeg2000.end());
    const std::uint32_t total = static_cast<std::uint32_t>(icns.size());
    // The ICNS header's total length at bytes 4 to 7 is big-endian, and is rewritten so the
    // appended element counts.
    for (int k = 0; k < 4; ++k) icns[4 + k] = static_cast<std::uint8_t>(total >> (24 - 8 * k));

    const auto dir = picture::listIconEntries(icns);
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir.entries.size(), 4u);
    // writeIcns stores the 32 image twice, run-length and PNG, so four entries are listed from
    // three images in.
    const std::pair<std::uint64_t, picture::IconData> listed[] = {
        {16, picture::IconData::RunLength},
        {32, picture::IconData::RunLength},
        {32, picture::IconData::Png},
        {256, picture::IconData::Jpeg2000}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dir.entries[i].width, listed[i].first);
        EXPECT_EQ(dir.entries[i].coding, listed[i].second);
    }
    EXPECT_EQ(dir.entries[3].problem, Failure::Unsupported);

    const Extraction x = extractImages(icns);
    ASSERT_FALSE(x.failure);
    ASSERT_EQ(x.images.size(), 4u);
    EXPECT_EQ(x.images[0].suffix, "16");
    EXPECT_EQ(x.images[1].suffix, "32");
    // The PNG copy of 32 is the second image of that size, hence "32-2".
    EXPECT_EQ(x.images[2].suffix, "32-2");
    // The JPEG 2000 entry is still listed and keeps its slot, but yields no bytes.
    EXPECT_EQ(x.images[3].failure, Failure::Unsupported);
    EXPECT_TRUE(x.images[3].png.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        const auto png = picture::decodePicture(x.images[i].png);
        ASSERT_TRUE(png);
        // Extracted images 1 and 2 are both the 32 image, so both compare with ims[1].
        EXPECT_EQ(png.picture->pixels, ims[i == 0 ? 0 : 1].pixels) << "image " << i;
    }
}

}  // namespace
}  // namespace icogen::convert
