// The .icns writer: the file walked entry by entry here (big-endian lengths that count their own
// header, the table of contents first and true to what follows, the entries each side feeds),
// the run-length channels unpacked by a reader written here and the PNG entries by libpng, and
// the requests it must refuse.
#include "icon/icns.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "icon/png_image.h"

namespace icogen::icon {
namespace {

std::uint32_t be32(const ByteBuffer& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::string typeAt(const ByteBuffer& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

struct Element {
    std::string type;
    std::uint32_t length = 0;  // as written, header included
    ByteBuffer data;
};

// The elements after the file header, walked by their lengths; fails the test on any length
// that does not fit.
std::vector<Element> elements(const ByteBuffer& file) {
    std::vector<Element> out;
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(typeAt(file, 0), "icns");
    EXPECT_EQ(be32(file, 4), file.size());
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        Element e{typeAt(file, at), be32(file, at + 4), {}};
        EXPECT_GE(e.length, 8u) << e.type;
        EXPECT_LE(at + e.length, file.size()) << e.type;
        if (e.length < 8 || at + e.length > file.size()) return out;
        e.data.assign(file.begin() + static_cast<long>(at + 8),
                      file.begin() + static_cast<long>(at + e.length));
        out.push_back(e);
        at += e.length;
    }
    EXPECT_EQ(at, file.size());
    return out;
}

// Apple's run-length channels, unpacked as a reader does: none when a run crosses the end of a
// channel or the data ends early.
std::optional<std::vector<std::uint8_t>> unpack(const ByteBuffer& data, std::size_t count,
                                                int channels) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (int c = 1; c <= channels; ++c) {
        const std::size_t end = count * static_cast<std::size_t>(c);
        while (out.size() < end) {
            if (at >= data.size()) return std::nullopt;
            const std::uint8_t control = data[at++];
            if (control < 0x80) {
                const std::size_t n = control + 1u;
                if (at + n > data.size() || out.size() + n > end) return std::nullopt;
                out.insert(out.end(), data.begin() + static_cast<long>(at),
                           data.begin() + static_cast<long>(at + n));
                at += n;
            } else {
                const std::size_t n = control - 125u;
                if (at >= data.size() || out.size() + n > end) return std::nullopt;
                out.insert(out.end(), n, data[at++]);
            }
        }
    }
    return out;
}

// Every pixel different, alpha through every value, and stretches of equal colour so that the
// runs are used too.
IcnsImage patterned(std::uint32_t side) {
    IcnsImage im{side, std::vector<std::uint32_t>(std::size_t{side} * side)};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t a = (x * 7 + y * 13) & 0xFF;
            const std::uint32_t flat = y % 4 == 0 ? 0x40 : (x * 3 + y) & 0xFF;
            im.pixels[std::size_t{y} * side + x] = a << 24 | flat << 16 | (y & 0xFF) << 8 | x % 9;
        }
    return im;
}

std::vector<std::uint32_t> readPng(const ByteBuffer& data, std::uint32_t& w, std::uint32_t& h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB little-endian
    std::vector<std::uint32_t> out(std::size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    w = image.width;
    h = image.height;
    return out;
}

// The images the run-length entries hold: RGB entry and mask entry together.
std::vector<std::uint32_t> runLengthPixels(const ByteBuffer& rgb, const ByteBuffer& mask,
                                           std::uint32_t side) {
    const std::size_t count = std::size_t{side} * side;
    const auto planes = unpack(rgb, count, 3);
    if (!planes || mask.size() != count) return {};
    std::vector<std::uint32_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = std::uint32_t{mask[i]} << 24 | std::uint32_t{(*planes)[i]} << 16 |
                 std::uint32_t{(*planes)[count + i]} << 8 | (*planes)[2 * count + i];
    return out;
}

struct SetCase {
    std::string name;
    std::vector<std::uint32_t> sides;
    std::vector<std::string> types;  // the entries after the table of contents, in order
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class IcnsSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(IcnsSet, EveryEntryOfEverySideListedAndHoldingItsImage) {
    const SetCase& c = GetParam();
    std::vector<IcnsImage> images;
    std::map<std::uint32_t, const IcnsImage*> bySide;
    for (const std::uint32_t side : c.sides) images.push_back(patterned(side));
    for (const IcnsImage& im : images) bySide[im.side] = &im;
    const IcnsResult written = writeIcns(images);
    ASSERT_TRUE(written) << iconErrorName(*written.error);
    const std::vector<Element> all = elements(written.bytes);
    ASSERT_FALSE(all.empty());

    // The table of contents comes first and gives the type and length of every other entry.
    const Element& toc = all.front();
    EXPECT_EQ(toc.type, "TOC ");
    ASSERT_EQ(toc.data.size(), 8 * (all.size() - 1));
    std::vector<std::string> types;
    std::map<std::string, const Element*> byType;
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(typeAt(toc.data, 8 * (i - 1)), all[i].type);
        EXPECT_EQ(be32(toc.data, 8 * (i - 1) + 4), all[i].length) << all[i].type;
        types.push_back(all[i].type);
        byType[all[i].type] = &all[i];
    }
    EXPECT_EQ(types, c.types);

    const std::map<std::string, std::uint32_t> pngSides = {
        {"ic11", 32},  {"ic12", 64},  {"ic07", 128}, {"ic13", 256},
        {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024}};
    for (const auto& [type, side] : pngSides) {
        if (!byType.contains(type)) continue;
        SCOPED_TRACE(type);
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(readPng(byType[type]->data, w, h), bySide.at(side)->pixels);
        EXPECT_EQ(w, side);
        EXPECT_EQ(h, side);
    }
    const std::map<std::string, std::pair<std::string, std::uint32_t>> runLength = {
        {"is32", {"s8mk", 16}}, {"il32", {"l8mk", 32}}};
    for (const auto& [type, mask] : runLength) {
        if (!byType.contains(type)) continue;
        SCOPED_TRACE(type);
        ASSERT_TRUE(byType.contains(mask.first));
        const ByteBuffer& rgb = byType[type]->data;
        // No zero prefix (only 'it32' has one), and not the length of uncompressed RGB.
        EXPECT_NE(rgb.size(), 3u * mask.second * mask.second);
        EXPECT_EQ(runLengthPixels(rgb, byType[mask.first]->data, mask.second),
                  bySide.at(mask.second)->pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, IcnsSet,
    ::testing::Values(SetCase{"All",
                              {16, 32, 64, 128, 256, 512, 1024},
                              {"is32", "s8mk", "il32", "l8mk", "ic11", "ic12", "ic07", "ic13",
                               "ic08", "ic14", "ic09", "ic10"}},
                      SetCase{"SmallOnes", {32, 16}, {"is32", "s8mk", "il32", "l8mk", "ic11"}},
                      SetCase{
                          "LargeOnesInAnyOrder", {1024, 256, 64}, {"ic12", "ic13", "ic08", "ic10"}},
                      SetCase{"OneSide", {128}, {"ic07"}}),
    [](const auto& info) { return info.param.name; });

// The chunk types of a PNG file, in order.
std::vector<std::string> chunksOf(const ByteBuffer& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + be32(png, at))
        types.push_back(typeAt(png, at + 4));
    return types;
}

TEST(IcnsWriter, TransparencyOfFewColoursStaysInAnAlphaChannel) {
    // Two colours and transparency would make a palette with tRNS, which Pillow's .icns reader
    // drops: the entries keep an alpha channel instead, and still hold the exact pixels.
    IcnsImage im{512, std::vector<std::uint32_t>(512 * 512, 0)};
    for (std::size_t i = 0; i < im.pixels.size(); ++i)
        if ((i / 512 + i % 512) % 7 < 3) im.pixels[i] = i % 2 ? 0xFFFF0000u : 0x800000FFu;
    const std::vector<IcnsImage> images = {im};
    const auto all = elements(writeIcns(images).bytes);
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(all[i].type);
        const auto chunks = chunksOf(all[i].data);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "tRNS"), 0);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "PLTE"), 0);
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(readPng(all[i].data, w, h), im.pixels);
    }
}

TEST(IcnsWriter, APngGivenIsTakenUnlessItsTransparencyIsInTrns) {
    IcnsImage im{64, std::vector<std::uint32_t>(64 * 64, 0)};
    for (std::size_t i = 0; i < im.pixels.size(); i += 3) im.pixels[i] = 0xFF00FF00u;
    const std::vector<IcnsImage> images = {im};
    // A palette with tRNS (as a published file may be): made again with an alpha channel.
    const ByteBuffer palette = encodePng(64, 64, im.pixels, {.effort = PngEffort::Small});
    const auto paletteChunks = chunksOf(palette);
    ASSERT_EQ(std::count(paletteChunks.begin(), paletteChunks.end(), "tRNS"), 1);
    const std::vector<ByteBuffer> given = {palette};
    const auto remade = elements(writeIcns(images, given).bytes);
    ASSERT_EQ(remade.size(), 2u);
    const auto chunks = chunksOf(remade[1].data);
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "tRNS"), 0);
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(readPng(remade[1].data, w, h), im.pixels);
    // Without tRNS it is taken as it is.
    const ByteBuffer rgba = encodePng(64, 64, im.pixels);
    const std::vector<ByteBuffer> givenRgba = {rgba};
    const auto taken = elements(writeIcns(images, givenRgba).bytes);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].data, rgba);
}

TEST(IcnsWriter, TheTwoEntriesOfOneSideShareTheirPng) {
    const std::vector<IcnsImage> images = {patterned(256)};
    const auto all = elements(writeIcns(images).bytes);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].data, all[2].data);
}

struct PackCase {
    std::string name;
    std::vector<std::uint8_t> channel;
    ByteBuffer packed;
};

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class IcnsPacking : public ::testing::TestWithParam<PackCase> {};

TEST_P(IcnsPacking, RunsAndLiteralsAsReadersExpect) {
    const PackCase& c = GetParam();
    EXPECT_EQ(packIcnsChannel(c.channel), c.packed);
    EXPECT_EQ(unpack(c.packed, c.channel.size(), 1), c.channel);
}

std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
    return v;
}

ByteBuffer literal(std::uint8_t control, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), control);
    return bytes;
}

ByteBuffer joined(std::initializer_list<ByteBuffer> parts) {
    ByteBuffer out;
    for (const ByteBuffer& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Channels, IcnsPacking,
    ::testing::Values(
        PackCase{"Empty", {}, {}}, PackCase{"OneByte", {7}, {0x00, 7}},
        PackCase{"TwoEqualStayLiteral", {7, 7}, {0x01, 7, 7}},
        PackCase{"ThreeEqualAreARun", {7, 7, 7}, {0x80, 7}},
        PackCase{"LongestRun", std::vector<std::uint8_t>(130, 9), {0xFF, 9}},
        PackCase{"RunOneLonger", std::vector<std::uint8_t>(131, 9), {0xFF, 9, 0x00, 9}},
        PackCase{"RunThenThree", std::vector<std::uint8_t>(133, 9), {0xFF, 9, 0x80, 9}},
        PackCase{"LiteralsAroundARun", {1, 2, 5, 5, 5, 5, 3}, {0x01, 1, 2, 0x81, 5, 0x00, 3}},
        PackCase{"LongestLiteral", counting(128), literal(0x7F, counting(128))},
        PackCase{"LiteralOneLonger", counting(129),
                 joined({literal(0x7F, counting(128)), ByteBuffer{0x00, 128}})}),
    [](const auto& info) { return info.param.name; });

// 252 bytes without three equal in a row, then four equal ones: packed, exactly 256 bytes.
std::vector<std::uint8_t> packsToItsOwnLength() {
    std::vector<std::uint8_t> channel;
    for (std::size_t i = 0; i < 252; ++i) channel.push_back(static_cast<std::uint8_t>(i % 200));
    channel.insert(channel.end(), 4, 250);
    return channel;
}

TEST(IcnsWriter, RunLengthDataNeverTakesTheLengthOfUncompressedRgb) {
    // Readers take 'is32' data of three bytes a pixel for uncompressed RGB; packed data that
    // long would be misread, so the writer makes it a byte longer.
    const auto channel = packsToItsOwnLength();
    ASSERT_EQ(packIcnsChannel(channel).size(), 256u);
    // Grey: the three channels the same, 768 bytes packed.
    IcnsImage im{16, std::vector<std::uint32_t>(256)};
    for (std::size_t i = 0; i < 256; ++i)
        im.pixels[i] = 0xFF000000u | std::uint32_t{channel[i]} * 0x010101u;
    const std::vector<IcnsImage> images = {im};
    const auto all = elements(writeIcns(images).bytes);
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(all[1].type, "is32");
    EXPECT_EQ(all[1].data.size(), 3u * 256 + 1);
    EXPECT_EQ(runLengthPixels(all[1].data, all[2].data, 16), im.pixels);
}

struct RefusedCase {
    std::string name;
    std::vector<IcnsImage> images;
    IconError error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class IcnsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(IcnsRefused, NoBytesAndTheReason) {
    const IcnsResult result = writeIcns(GetParam().images);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.bytes.empty());
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, GetParam().error) << iconErrorName(*result.error);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, IcnsRefused,
    ::testing::Values(
        RefusedCase{"NoImages", {}, IconError::NoImages},
        RefusedCase{"SideWithoutAnEntry", {patterned(16), patterned(48)}, IconError::SideNotInIcns},
        RefusedCase{"SideZero", {IcnsImage{0, {}}}, IconError::SideNotInIcns},
        RefusedCase{"SideBeyond1024", {IcnsImage{2048, {}}}, IconError::SideNotInIcns},
        RefusedCase{
            "Duplicate", {patterned(32), patterned(16), patterned(32)}, IconError::DuplicateSide},
        RefusedCase{"WrongPixelCount",
                    {IcnsImage{16, std::vector<std::uint32_t>(255)}},
                    IconError::WrongPixelCount}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace icogen::icon
