// .icns files: what the writer stores read back at every size, the image that suits a size hint,
// the variants other writers use (no mask, uncompressed RGB, it32's prefix, ARGB, PNG in the
// small entries), and broken files, each refused with its reason without reading outside the
// bytes, down to a sweep over every length a file can be cut to.
#include "icon/icns.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "icon/png_image.h"
#include "picture/icon_directory.h"
#include "picture/malformed_cases.h"
#include "picture/picture.h"

namespace icogen::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BadCase;

// Appends v big-endian, the byte order of .icns lengths.
void putBe32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads 4 bytes big-endian at at, with no bounds check.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// One entry of a hand-built file: a type, written exactly as given, and its data.
struct Piece {
    Piece(std::string type, Bytes data, std::optional<std::uint32_t> length = {})
        : type(std::move(type)), data(std::move(data)), length(length) {}
    std::string type;
    Bytes data;
    // The length written into the entry's header; by default its true length.
    std::optional<std::uint32_t> length;
};

// An .icns file of these entries; `declared` replaces the file's own length.
Bytes icnsOf(const std::vector<Piece>& pieces, std::optional<std::uint32_t> declared = {}) {
    Bytes body;
    for (const Piece& p : pieces) {
        body.insert(body.end(), p.type.begin(), p.type.end());
        putBe32(body, p.length.value_or(static_cast<std::uint32_t>(8 + p.data.size())));
        body.insert(body.end(), p.data.begin(), p.data.end());
    }
    Bytes file = {'i', 'c', 'n', 's'};
    putBe32(file, declared.value_or(static_cast<std::uint32_t>(8 + body.size())));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Every pixel its own, alpha through all values (0 with no colour: straight alpha), and flat
// stretches so that the run-length data has runs.
icon::IcnsImage patterned(std::uint32_t side) {
    icon::IcnsImage im{side, std::vector<std::uint32_t>(std::size_t{side} * side)};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Alpha steps by 5 along a row and by 3 down a column, so it passes through many
            // values. When it is 0 the whole pixel is 0, so transparent pixels carry no colour.
            const std::uint32_t a = (x * 5 + y * 3 + side) & 0xFF;
            // Every third row has red 0x80 throughout, which gives the packer runs.
            const std::uint32_t r = y % 3 == 0 ? 0x80 : (x * 9 + y) & 0xFF;
            im.pixels[std::size_t{y} * side + x] =
                a == 0 ? 0 : a << 24 | r << 16 | (y & 0xFF) << 8 | (x * side) % 251;
        }
    return im;
}

// The channels of `pixels` (shift 24 alpha, 16 red, 8 green, 0 blue), each packed.
Bytes packed(const std::vector<std::uint32_t>& pixels, std::initializer_list<int> shifts) {
    Bytes out;
    for (const int shift : shifts) {
        std::vector<std::uint8_t> channel;
        for (const std::uint32_t p : pixels)
            channel.push_back(static_cast<std::uint8_t>(p >> shift));
        // Each channel is packed on its own by the writer's icon::packIcnsChannel and appended
        // after the previous one.
        const Bytes one = icon::packIcnsChannel(channel);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// A mask entry is one unpacked alpha byte per pixel.
Bytes maskOf(const std::vector<std::uint32_t>& pixels) {
    Bytes out;
    for (const std::uint32_t p : pixels) out.push_back(static_cast<std::uint8_t>(p >> 24));
    return out;
}

Bytes withPrefix(Bytes prefix, const Bytes& data) {
    prefix.insert(prefix.end(), data.begin(), data.end());
    return prefix;
}

const Bytes kJpeg2000 = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14};

std::vector<icon::IcnsImage> everySide() {
    std::vector<icon::IcnsImage> out;
    for (const std::uint32_t side : icon::kIcnsSides) out.push_back(patterned(side));
    return out;
}

const std::vector<icon::IcnsImage>& allImages() {
    // Built once and shared, since every test reads the same images.
    static const std::vector<icon::IcnsImage> images = everySide();
    return images;
}

const Bytes& allSidesFile() {
    // The file holding every side, written once by icon::writeIcns.
    static const Bytes file = icon::writeIcns(allImages()).bytes;
    return file;
}

const icon::IcnsImage& imageOfSide(std::uint32_t side) {
    for (const auto& im : allImages())
        if (im.side == side) return im;
    // Reached only if no image of that side was written.
    throw std::logic_error("no such side");
}

TEST(Icns, TheWritersFileIsListedImageByImage) {
    const Bytes& file = allSidesFile();
    EXPECT_EQ(sniffKind(file), Kind::Icns);
    EXPECT_EQ(kindName(Kind::Icns), "ICNS");
    // The writer's file must list exactly its ten images, in file order, with the two run-length
    // ones first.
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir) << failureName(dir.failure);
    EXPECT_EQ(dir.kind, Kind::Icns);
    // The table of contents and the masks are no images.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"is32", 16},  {"il32", 32},  {"ic11", 32},  {"ic12", 64},  {"ic07", 128},
        {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024}};
    ASSERT_EQ(dir.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IconEntry& e = dir.entries[i];
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(e.index, i);
        // An entry's offset is the start of its data. Its type sits 8 bytes before it and its
        // length 4 bytes before it, and that length counts the 8-byte header that byteSize leaves
        // out.
        EXPECT_EQ(std::string(file.begin() + static_cast<long>(e.offset - 8),
                              file.begin() + static_cast<long>(e.offset - 4)),
                  expected[i].first);
        EXPECT_EQ(e.byteSize + 8, be32(file, e.offset - 4));
        EXPECT_EQ(e.width, expected[i].second);
        EXPECT_EQ(e.height, expected[i].second);
        // Only is32 and il32 are run-length; every other image holds PNG.
        const bool runLength = i < 2;
        EXPECT_EQ(e.coding, runLength ? IconData::RunLength : IconData::Png);
        EXPECT_EQ(e.png, !runLength);
        EXPECT_EQ(e.bitCount, 32u);
        EXPECT_FALSE(e.problem);
    }
}

TEST(Icns, EveryEntryDecodesToThePixelsWritten) {
    const Bytes& file = allSidesFile();
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    for (const IconEntry& e : dir.entries) {
        SCOPED_TRACE(e.width);
        const DecodeResult r = decodeIconEntry(file, e.index);
        ASSERT_TRUE(r) << failureName(r.failure);
        const Picture& p = *r.picture;
        EXPECT_EQ(p.kind, Kind::Icns);
        EXPECT_EQ(p.alphaUse, AlphaUse::OverBoard);
        EXPECT_TRUE(p.alphaMeaningful);
        ASSERT_EQ(p.pixelWidth, e.width);
        ASSERT_EQ(p.pixelHeight, e.height);
        EXPECT_TRUE(p.pixels == imageOfSide(static_cast<std::uint32_t>(e.width)).pixels);
    }
    // An index one past the last entry is refused as Corrupt.
    EXPECT_EQ(decodeIconEntry(file, static_cast<std::uint32_t>(dir.entries.size())).failure,
              Failure::Corrupt);
}

struct HintCase {
    std::uint32_t hint;
    std::uint32_t side;  // of the image chosen
};

class IcnsHint : public ::testing::TestWithParam<HintCase> {};

// The cases fit picking the smallest image at least as large as the hint, or the largest when none
// is or the hint is 0. So 17 and 33 go up to 32 and 64, 84 to 128, and 3000 to 1024.
TEST_P(IcnsHint, TheImageThatScalesBestIsShown) {
    DecodeOptions options;
    options.sizeHint = GetParam().hint;
    const DecodeResult r = decodePicture(allSidesFile(), options);
    ASSERT_TRUE(r) << failureName(r.failure);
    const Picture& p = *r.picture;
    EXPECT_EQ(p.kind, Kind::Icns);
    EXPECT_EQ(p.width, GetParam().side);
    EXPECT_EQ(p.height, GetParam().side);
    // The chosen image may be held reduced, so pixels are compared only when it is not.
    if (p.pixelWidth == p.width) {
        EXPECT_TRUE(p.pixels == imageOfSide(GetParam().side).pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Hints, IcnsHint,
                         ::testing::Values(HintCase{0, 1024}, HintCase{16, 16}, HintCase{17, 32},
                                           HintCase{32, 32}, HintCase{33, 64}, HintCase{84, 128},
                                           HintCase{200, 256}, HintCase{1024, 1024},
                                           HintCase{3000, 1024}),
                         [](const auto& info) { return std::to_string(info.param.hint); });

// Files as other writers make them, each decoded to the image it holds.
struct VariantCase {
    // A name, the entries in file order, and the pixels the decoded picture must have.
    std::string name;
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> pixels;
};

void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

class IcnsVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(IcnsVariant, DecodesToTheImageItHolds) {
    const VariantCase& c = GetParam();
    // Each variant is decoded whole and also listed, and its last listed entry must carry no
    // problem.
    const Bytes file = icnsOf(c.pieces);
    const DecodeResult r = decodePicture(file);
    ASSERT_TRUE(r) << failureName(r.failure);
    EXPECT_EQ(r.picture->kind, Kind::Icns);
    EXPECT_TRUE(r.picture->pixels == c.pixels);
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    ASSERT_FALSE(dir.entries.empty());
    EXPECT_FALSE(dir.entries.back().problem);
}

std::vector<std::uint32_t> opaque(std::vector<std::uint32_t> pixels) {
    // Sets full alpha on every pixel, which is what a missing mask should give.
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

// Uncompressed RGB: three bytes per pixel, red then green then blue, with no run-length coding,
// 768 bytes for 16 x 16.
Bytes interleavedRgb(const std::vector<std::uint32_t>& pixels) {
    Bytes out;
    for (const std::uint32_t p : pixels)
        for (const int shift : {16, 8, 0}) out.push_back(static_cast<std::uint8_t>(p >> shift));
    return out;
}

std::vector<VariantCase> variants() {
    const auto p16 = patterned(16).pixels;
    const auto p48 = patterned(48).pixels;
    const auto p128 = patterned(128).pixels;
    const auto p32 = patterned(32).pixels;
    const Bytes png16 = icon::encodePng(16, 16, p16);
    // it32 data follows 4 zero bytes, and ic05 data follows an "ARGB" prefix and holds four packed
    // channels, alpha first. RunLengthDataWithBytesAfterIt appends three bytes after the three
    // channels, and they must not matter.
    return {
        {"MaskMissingMeansOpaque", {{"is32", packed(p16, {16, 8, 0})}}, opaque(p16)},
        {"MaskBeforeItsImage",
         {{"TOC ", Bytes(16, 0)}, {"s8mk", maskOf(p16)}, {"is32", packed(p16, {16, 8, 0})}},
         p16},
        {"UncompressedRgb", {{"is32", interleavedRgb(p16)}, {"s8mk", maskOf(p16)}}, p16},
        {"Ih32", {{"ih32", packed(p48, {16, 8, 0})}, {"h8mk", maskOf(p48)}}, p48},
        {"It32AfterItsPrefix",
         {{"it32", withPrefix({0, 0, 0, 0}, packed(p128, {16, 8, 0}))}, {"t8mk", maskOf(p128)}},
         p128},
        {"ArgbInIc05",
         {{"ic05", withPrefix({'A', 'R', 'G', 'B'}, packed(p32, {24, 16, 8, 0}))}},
         p32},
        {"PngInIcp4", {{"icp4", png16}}, p16},
        {"PngInIc04", {{"ic04", png16}}, p16},
        {"OtherEntriesSkipped",
         {{"icnV", {0x42, 0, 0, 0}},
          {"name", Bytes{'x'}},
          {"ICN#", Bytes(256, 0xFF)},
          {"is32", packed(p16, {16, 8, 0})},
          {"info", Bytes(40, 1)},
          {"s8mk", maskOf(p16)}},
         p16},
        // A JPEG 2000 image is passed over for one that can be read.
        {"Jpeg2000PassedOver",
         {{"ic10", kJpeg2000}, {"is32", packed(p16, {16, 8, 0})}, {"s8mk", maskOf(p16)}},
         p16},
        {"RunLengthDataWithBytesAfterIt",
         {{"is32", withPrefix(packed(p16, {16, 8, 0}), {0x80, 1, 2})}, {"s8mk", maskOf(p16)}},
         p16},
    };
}

INSTANTIATE_TEST_SUITE_P(Writers, IcnsVariant, ::testing::ValuesIn(variants()),
                         [](const auto& info) { return info.param.name; });

TEST(Icns, TheFilesOwnLengthCountsOnlyAsFarAsTheBytesGo) {
    const auto p16 = patterned(16).pixels;
    const std::vector<Piece> pieces = {{"is32", packed(p16, {16, 8, 0})}, {"s8mk", maskOf(p16)}};
    const Bytes exact = icnsOf(pieces);
    // Bytes after the declared end are not entries.
    Bytes trailing = exact;
    // An 8-byte entry header past the declared end. If it were counted, it would add another image
    // entry.
    trailing.insert(trailing.end(), {'i', 'c', '0', '7', 0, 0, 0, 0});
    const DecodeResult r = decodePicture(trailing);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.picture->pixels == p16);
    // Only is32 is listed; the mask is not an entry.
    EXPECT_EQ(listIconEntries(trailing).entries.size(), 1u);
    // A declared length past the end: the entries that are there are read.
    const Bytes longer = icnsOf(pieces, static_cast<std::uint32_t>(exact.size() + 5000));
    const DecodeResult r2 = decodePicture(longer);
    ASSERT_TRUE(r2);
    EXPECT_TRUE(r2.picture->pixels == p16);
}

TEST(Icns, KnownByItsFirstBytesOnly) {
    // The 8-byte header alone is enough, as long as its length is at least 8. "ICNS" in capitals
    // is not recognised.
    EXPECT_EQ(sniffKind(Bytes{'i', 'c', 'n', 's', 0, 0, 0, 8}), Kind::Icns);
    // A length that cannot hold the header, or no length at all.
    EXPECT_FALSE(sniffKind(Bytes{'i', 'c', 'n', 's', 0, 0, 0, 7}));
    EXPECT_FALSE(sniffKind(Bytes{'i', 'c', 'n', 's', 0, 0, 0}));
    EXPECT_FALSE(sniffKind(Bytes{'I', 'C', 'N', 'S', 0, 0, 0, 8}));
    // Listing such a file fails as NotAPicture, not as Corrupt.
    EXPECT_EQ(listIconEntries(Bytes{'i', 'c', 'n', 's', 0, 0, 0, 7}).failure, Failure::NotAPicture);
}

// A red channel whose last run reaches past its 256 bytes (255 literal bytes, then a run of 3).
Bytes runPastTheChannelEnd() {
    // A 16 x 16 channel is 256 bytes, so the run of 3 after 255 literals needs bytes up to 258.
    Bytes data = {0x7F};
    data.insert(data.end(), 128, 1);
    data.push_back(0x7E);
    data.insert(data.end(), 127, 2);
    data.insert(data.end(), {0x80, 3});
    data.insert(data.end(), {0xFF, 4, 0xFF, 4, 0xFF, 5, 0xFF, 5});  // green and blue, 260 each
    return data;
}

// A PNG whose header claims 70000 pixels a side.
Bytes pngBeyondTheLimits() {
    Bytes png = icon::encodePng(16, 16, patterned(16).pixels);
    // Bytes 16 to 19 of a PNG hold its IHDR width, big-endian; 0x00011170 is 70000, and the height
    // stays 16.
    png[16] = 0x00;
    png[17] = 0x01;
    png[18] = 0x11;
    png[19] = 0x70;
    return png;
}

std::vector<BadCase> badFiles() {
    const auto p16 = patterned(16).pixels;
    const Bytes rgb16 = packed(p16, {16, 8, 0});
    const Bytes mask16 = maskOf(p16);
    const Bytes png16 = icon::encodePng(16, 16, p16);
    // 1025 one-byte is32 entries.
    std::vector<Piece> manyImages(1025, Piece{"is32", {0x00}});
    // Only two packed channels where three are needed.
    Bytes twoChannels = packed(p16, {16, 8});
    // A literal header followed by just 10 bytes.
    Bytes shortLiteral = {0x7F};
    shortLiteral.insert(shortLiteral.end(), 10, 7);
    // LengthOneByteTooLong declares 8 + size + 1, one byte past the file. MaskCutShort declares a
    // 264-byte mask entry that holds 100 bytes. MaskCutOffWithTheFilesEnd declares a file length
    // that leaves room for a full 264-byte mask entry that is not there.
    return {
        {"NoEntries", icnsOf({}), Failure::Corrupt},
        {"OnlyOtherEntries", icnsOf({{"TOC ", {}}, {"icnV", {0, 0, 0, 1}}}), Failure::Corrupt},
        {"ZeroLength", icnsOf({{"is32", rgb16, 0u}, {"s8mk", mask16}}), Failure::Corrupt},
        {"LengthBelowItsHeader", icnsOf({{"is32", rgb16, 7u}}), Failure::Corrupt},
        {"LengthPastTheEnd", icnsOf({{"is32", rgb16, 0xFFFFFFF0u}}), Failure::Corrupt},
        {"LengthOneByteTooLong",
         icnsOf({{"is32", rgb16, static_cast<std::uint32_t>(rgb16.size() + 9)}}), Failure::Corrupt},
        {"RunPastTheChannelEnd", icnsOf({{"is32", runPastTheChannelEnd()}}), Failure::Corrupt},
        {"DataEndsAfterTwoChannels", icnsOf({{"is32", twoChannels}}), Failure::Corrupt},
        {"LiteralPastTheData", icnsOf({{"is32", shortLiteral}}), Failure::Corrupt},
        {"RunWithoutItsByte", icnsOf({{"is32", {0x80}}}), Failure::Corrupt},
        {"MaskTooShort", icnsOf({{"is32", rgb16}, {"s8mk", Bytes(255, 0xFF)}}), Failure::Corrupt},
        {"MaskTooLong", icnsOf({{"is32", rgb16}, {"s8mk", Bytes(257, 0xFF)}}), Failure::Corrupt},
        {"MaskCutShort", icnsOf({{"is32", rgb16}, {"s8mk", Bytes(100, 0xFF), 8u + 256}}),
         Failure::Corrupt},
        // The file says more follows: the mask may be what was cut off.
        {"MaskCutOffWithTheFilesEnd",
         icnsOf({{"is32", rgb16}}, static_cast<std::uint32_t>(8 + 8 + rgb16.size() + 264)),
         Failure::Corrupt},
        {"It32WithoutItsPrefix", icnsOf({{"it32", {0, 0, 0}}}), Failure::Corrupt},
        {"EmptyRunLengthEntry", icnsOf({{"il32", {}}}), Failure::Corrupt},
        {"Jpeg2000Only", icnsOf({{"ic08", kJpeg2000}, {"ic09", kJpeg2000}}), Failure::Unsupported},
        {"NeitherPngNorJpeg2000", icnsOf({{"ic07", Bytes(64, 0x33)}}), Failure::Corrupt},
        {"PngHeaderCutShort", icnsOf({{"ic07", Bytes(png16.begin(), png16.begin() + 20)}}),
         Failure::Corrupt},
        {"PngCutAfterItsHeader", icnsOf({{"ic07", Bytes(png16.begin(), png16.begin() + 40)}}),
         Failure::Corrupt},
        {"PngBeyondTheLimits", icnsOf({{"ic10", pngBeyondTheLimits()}}), Failure::TooLarge},
        {"ArgbCutShort",
         icnsOf({{"ic04", withPrefix({'A', 'R', 'G', 'B'}, packed(p16, {24, 16, 8}))}}),
         Failure::Corrupt},
        {"ArgbInA128Entry",
         icnsOf({{"ic07", withPrefix({'A', 'R', 'G', 'B'}, packed(p16, {24, 16, 8, 0}))}}),
         Failure::Corrupt},
        {"MoreImagesThanAnyFamily", icnsOf(manyImages), Failure::TooLarge},
    };
}

class IcnsBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(IcnsBad, RefusedWithItsReason) {
    const BadCase& c = GetParam();
    // A copy of exactly the file's size, so that a read past its end is caught.
    const Bytes bytes = c.bytes;
    // Every bad file is still recognised as .icns, so the refusal must come from decoding.
    ASSERT_EQ(sniffKind(bytes), Kind::Icns);
    test::expectRefused(decodePicture(bytes), c.failure);
    DecodeOptions reduced;
    reduced.sizeHint = 8;
    // A size hint of 8, below every side, must give the same refusal.
    test::expectRefused(decodePicture(bytes, reduced), c.failure);
    // Listed with the entry's problem, or not listed at all; never decoded.
    const IconDirectory dir = listIconEntries(bytes);
    // If listing fails, it fails with the case's own reason.
    if (!dir) {
        EXPECT_EQ(dir.failure, c.failure);
        return;
    }
    for (const IconEntry& e : dir.entries) {
        if (e.problem) {
            EXPECT_EQ(*e.problem, c.failure);
        }
        test::expectRefused(decodeIconEntry(bytes, e.index), c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IcnsBad, ::testing::ValuesIn(badFiles()), test::badCaseName);

TEST(Icns, EveryCutOfAFileGivesTheImagesThereOrFails) {
    // Three sides from the writer. Every cut from 0 up to one byte short is tried.
    const std::vector<icon::IcnsImage> images = {patterned(16), patterned(32), patterned(64)};
    const Bytes whole = icon::writeIcns(images).bytes;
    std::map<std::uint32_t, const icon::IcnsImage*> bySide;
    for (const auto& im : images) bySide[im.side] = &im;
    std::size_t pictures = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
        // Hint 40 falls between 32 and 64, so each hint may select a different image.
        for (const std::uint32_t hint : {0u, 16u, 40u}) {
            DecodeOptions options;
            options.sizeHint = hint;
            const DecodeResult r = decodePicture(bytes, options);
            if (!r) {
                // A cut file never reports TooLarge; it either fails for another reason or gives
                // an image.
                EXPECT_NE(r.failure, Failure::TooLarge);
                continue;
            }
            // Never an image other than one written.
            ++pictures;
            const Picture& p = *r.picture;
            // The picture's width selects the written image to compare with; any other width fails
            // the test.
            ASSERT_TRUE(bySide.contains(p.width));
            EXPECT_TRUE(p.pixels == bySide[p.width]->pixels);
        }
        // Entries that a cut file still lists must either fail or decode to exactly a written
        // image.
        if (const IconDirectory dir = listIconEntries(bytes))
            for (const IconEntry& e : dir.entries) {
                const DecodeResult r = decodeIconEntry(bytes, e.index);
                if (r) {
                    EXPECT_TRUE(r.picture->pixels == bySide[r.picture->width]->pixels);
                }
            }
    }
    EXPECT_GT(pictures, 0u);
}

}  // namespace
}  // namespace icogen::picture
