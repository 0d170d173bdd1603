// Looking inside ICO and CUR files image by image: every entry listed with what its headers
// say, each decoded on its own to the pixels written, bad entries reported without reading
// outside the file, and the order in which images suit an icon size.
#include "picture/icon_directory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "icon/modern_icon.h"

namespace icogen::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a side x side image whose pixels mix transparent, partly transparent and opaque values,
// so a decoder that drops or premultiplies alpha shows up. For seed 16, i = 0: 16 % 3 is 1, so
// alpha is 16 and colour 16, giving 0x10000010.
icon::IconImage patterned(std::uint32_t side, std::uint32_t seed) {
    // The side is widened to size_t before squaring so a large side cannot overflow 32-bit
    // arithmetic.
    icon::IconImage im{side, std::vector<std::uint32_t>(std::size_t{side} * side)};
    for (std::uint32_t i = 0; i < im.pixels.size(); ++i) {
        // Alpha is zero when (i*37+seed) is a multiple of 3, and also whenever (i*11+seed) & 0xFF
        // happens to be zero.
        const std::uint32_t a = (i * 37 + seed) % 3 == 0 ? 0 : (i * 11 + seed) & 0xFF;
        // Straight alpha: a transparent pixel has no colour of its own to keep.
        im.pixels[i] = a == 0 ? 0 : a << 24 | ((i * 5 + seed) & 0xFFFFFF);
    }
    return im;
}

// Each image is seeded with its own side, so images of different sizes never share a pixel
// pattern.
std::vector<icon::IconImage> images(std::initializer_list<std::uint32_t> sides) {
    std::vector<icon::IconImage> out;
    for (const std::uint32_t s : sides) out.push_back(patterned(s, s));
    return out;
}

Bytes written(const std::vector<icon::IconImage>& ims) {
    return icon::writeModernIcon(ims).bytes;
}

// Writes v little-endian at byte `at`, as ICO directory and bitmap header fields are stored.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t u32At(const Bytes& b, std::size_t at) {
    // The top byte is cast to uint32_t first; otherwise it is promoted to int and shifting 0x80 or
    // more by 24 overflows.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// The directory follows the 6-byte header, with 16 bytes per entry and the image offset at byte 12
// of each entry. Entry 1's offset therefore sits at 6 + 16 + 12 = 34.
std::size_t offsetOf(const Bytes& b, std::size_t entry) {
    return u32At(b, 6 + 16 * entry + 12);
}

TEST(IconDirectory, ListsEveryImageAsWritten) {
    const auto ims = images({16, 48, 256});
    const Bytes file = written(ims);
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.kind, Kind::Ico);
    ASSERT_EQ(dir.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const IconEntry& e = dir.entries[i];
        EXPECT_EQ(e.index, i);
        EXPECT_EQ(e.width, ims[i].side);
        EXPECT_EQ(e.height, ims[i].side);
        EXPECT_EQ(e.bitCount, 32u);
        // Only the 256 side is expected to be stored as PNG; the smaller sides are bitmaps.
        EXPECT_EQ(e.png, ims[i].side == 256);
        EXPECT_EQ(e.offset, offsetOf(file, i));
        EXPECT_EQ(e.byteSize, u32At(file, 6 + 16 * i + 8));
        EXPECT_FALSE(e.problem);
    }
    // A 16 x 16 bitmap entry is a 40-byte header, 16*16*4 colour bytes and a 1-bit mask of 16 rows
    // padded to 4 bytes each, so 40 + 1024 + 64 = 1128.
    EXPECT_EQ(dir.entries[0].byteSize, 40u + 16 * 16 * 4 + 16 * 4);
}

TEST(IconDirectory, EachEntryDecodesToThePixelsWritten) {
    const auto ims = images({1, 33, 256});
    const Bytes file = written(ims);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const DecodeResult r = decodeIconEntry(file, i);
        ASSERT_TRUE(r) << failureName(r.failure);
        const Picture& p = *r.picture;
        EXPECT_EQ(p.kind, Kind::Ico);
        EXPECT_TRUE(p.alphaMeaningful);
        EXPECT_EQ(p.alphaUse, AlphaUse::OverBoard);
        ASSERT_EQ(p.pixelWidth, ims[i].side);
        EXPECT_EQ(p.pixels, ims[i].pixels) << "image " << i;
    }
    // Index 3 is one past the three entries and is reported as Corrupt, not read.
    EXPECT_EQ(decodeIconEntry(file, 3).failure, Failure::Corrupt);
}

TEST(IconDirectory, CursorsAreListedToo) {
    Bytes file = written(images({32}));
    // Byte 2 is the header's type field; 2 marks a cursor.
    file[2] = 2;
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.kind, Kind::Cur);
    EXPECT_EQ(decodeIconEntry(file, 0).picture->kind, Kind::Cur);
}

struct BadEntryCase {
    std::string name;
    // Breaks entry 1 of a 16, 32, 256 icon.
    void (*breakIt)(Bytes&);
    Failure problem;
    // The width the listing should report for entry 1: the directory's 32 unless the break rewrote
    // the bitmap header's width.
    std::uint64_t listedWidth;
};

void PrintTo(const BadEntryCase& c, std::ostream* os) {
    *os << c.name;
}

class IconBadEntry : public ::testing::TestWithParam<BadEntryCase> {};

TEST_P(IconBadEntry, IsReportedAndTheOthersStillRead) {
    const BadEntryCase& c = GetParam();
    const auto ims = images({16, 32, 256});
    Bytes file = written(ims);
    c.breakIt(file);
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir.entries.size(), 3u);
    // A broken entry is flagged in the listing, not a reason to fail the whole directory.
    EXPECT_EQ(dir.entries[1].problem, c.problem);
    EXPECT_EQ(dir.entries[1].width, c.listedWidth);
    EXPECT_FALSE(dir.entries[0].problem);
    EXPECT_FALSE(dir.entries[2].problem);
    const DecodeResult bad = decodeIconEntry(file, 1);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.failure, c.problem);
    const DecodeResult good = decodeIconEntry(file, 0);
    ASSERT_TRUE(good);
    EXPECT_EQ(good.picture->pixels, ims[0].pixels);
    // No readable image is offered for a size.
    for (const std::uint32_t side : {1u, 32u, 300u})
        for (const std::uint32_t index : entriesForSide(dir.entries, side)) EXPECT_NE(index, 1u);
}

// OffsetInsideTheDirectory uses 10, which lies inside the 6 + 3*16 = 54 bytes of header and
// directory. JpegCompressed writes 4 into the header's compression field at offset 16.
INSTANTIATE_TEST_SUITE_P(
    Breaks, IconBadEntry,
    ::testing::Values(
        BadEntryCase{"OffsetBeyondTheFile",
                     [](Bytes& b) { put32(b, 6 + 16 + 12, static_cast<std::uint32_t>(b.size())); },
                     Failure::Corrupt, 32},
        BadEntryCase{"OffsetInsideTheDirectory", [](Bytes& b) { put32(b, 6 + 16 + 12, 10); },
                     Failure::Corrupt, 32},
        BadEntryCase{"UnknownHeaderSize", [](Bytes& b) { put32(b, offsetOf(b, 1), 66); },
                     Failure::Corrupt, 32},
        BadEntryCase{"JpegCompressed", [](Bytes& b) { put32(b, offsetOf(b, 1) + 16, 4); },
                     Failure::Unsupported, 32},
        BadEntryCase{"PixelsPastTheEnd",
                     [](Bytes& b) {
                         // Claims 4096 pixels a side: its rows run far past the file's end.
                         put32(b, offsetOf(b, 1) + 4, 4096);
                         // The bitmap height counts colour rows and mask rows together, hence
                         // twice the width.
                         put32(b, offsetOf(b, 1) + 8, 8192);
                     },
                     Failure::Corrupt, 4096},
        BadEntryCase{"BeyondTheLimits",
                     [](Bytes& b) {
                         put32(b, offsetOf(b, 1) + 4, 70000);
                         // A height of 2 is one colour row plus its mask row, so only the width of
                         // 70000 can exceed the limits.
                         put32(b, offsetOf(b, 1) + 8, 2);
                     },
                     Failure::TooLarge, 70000}),
    [](const auto& info) { return info.param.name; });

// The PNG signature takes 8 bytes and the IHDR length and type take 8 more, so the big-endian
// width starts at png + 16. Bytes 18 and 19 keep 256, so the width becomes 0x00100100 = 0x100000 +
// 256.
TEST(IconDirectory, PngEntryClaimingAHugeSizeIsTooLarge) {
    Bytes file = written(images({16, 256}));
    const std::size_t png = offsetOf(file, 1);
    // IHDR width, big-endian (the CRC then fails too, but the size is judged first).
    file[png + 16] = 0x00;
    file[png + 17] = 0x10;
    const IconDirectory dir = listIconEntries(file);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.entries[1].problem, Failure::TooLarge);
    EXPECT_EQ(dir.entries[1].width, 0x100000u + 256);
}

TEST(IconDirectory, FilesThatAreNoIconOrHaveNoDirectory) {
    EXPECT_EQ(listIconEntries(Bytes{'B', 'M', 0, 0}).failure, Failure::NotAPicture);
    EXPECT_EQ(listIconEntries(Bytes{}).failure, Failure::NotAPicture);
    // A valid icon header with type 1 but a count of zero.
    EXPECT_EQ(listIconEntries(Bytes{0, 0, 1, 0, 0, 0}).failure, Failure::Corrupt);  // no images
    Bytes cut = written(images({16, 32}));
    // 30 bytes keeps the first entry whole but only 8 of the second entry's 16 bytes.
    cut.resize(6 + 16 + 8);  // the second entry cut off
    EXPECT_EQ(listIconEntries(cut).failure, Failure::Corrupt);
    EXPECT_FALSE(listIconEntries(cut));
    EXPECT_EQ(decodeIconEntry(cut, 0).failure, Failure::Corrupt);
}

struct OrderCase {
    std::string name;
    std::uint32_t side;
    std::vector<std::uint32_t> order;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class EntriesForSide : public ::testing::TestWithParam<OrderCase> {};

// Six hand-made entries; no file is read, so only the listed sizes, depth and problem matter.
TEST_P(EntriesForSide, SmallestLargeEnoughFirstThenLargest) {
    // index: 0 = 32x32 8-bit, 1 = 16x16, 2 = 256x256, 3 = 32x32 32-bit, 4 = 48x24, 5 = broken 64
    std::vector<IconEntry> entries(6);
    const std::uint64_t sizes[6][2] = {{32, 32}, {16, 16}, {256, 256},
                                       {32, 32}, {48, 24}, {64, 64}};
    for (std::uint32_t i = 0; i < 6; ++i) {
        entries[i].index = i;
        entries[i].width = sizes[i][0];
        entries[i].height = sizes[i][1];
        entries[i].bitCount = i == 0 ? 8 : 32;
    }
    entries[5].problem = Failure::Corrupt;
    EXPECT_EQ(entriesForSide(entries, GetParam().side), GetParam().order);
}

// By these cases, entries whose shorter side reaches the side come first, smallest first. The rest
// follow, largest first, and the 32-bit 32 x 32 precedes the 8-bit one. The broken entry 5 never
// appears. At side 30 the 48 x 24 entry counts as too small and falls behind 256.
INSTANTIATE_TEST_SUITE_P(
    Sides, EntriesForSide,
    ::testing::Values(OrderCase{"ExactSize", 16, {1, 3, 0, 4, 2}},
                      OrderCase{"BetweenSizesDeepestFirst", 20, {3, 0, 4, 2, 1}},
                      OrderCase{"NonSquareCountsItsShorterSide", 30, {3, 0, 2, 4, 1}},
                      OrderCase{"LargerThanAll", 300, {2, 4, 3, 0, 1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace icogen::picture
