// The modern multi-size icon writer: every field of the directory and of each image checked by
// parsing the file here, PNG images read back with libpng's own reader, and the requests it
// must refuse.
#include "icon/modern_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "icon/png_image.h"

namespace icogen::icon {
namespace {

// Little-endian 16-bit read: bytes 0x34, 0x12 give 0x1234.
std::uint32_t u16At(const ByteBuffer& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
// Little-endian 32-bit read from two 16-bit halves, low half first: bytes 01 00 00 00 give 1.
std::uint32_t u32At(const ByteBuffer& b, std::size_t at) {
    return u16At(b, at) | u16At(b, at + 2) << 16;
}

// A picture whose every pixel differs, with alpha running through all 256 values.
IconImage patterned(std::uint32_t side) {
    IconImage im{side, std::vector<std::uint32_t>(std::size_t{side} * side)};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Adding the side makes pictures of different sides differ: pixel (0, 0) of
            // patterned(16) has alpha and blue 16, and of patterned(32) has 32. This lets a block
            // placed under the wrong directory entry fail.
            const std::uint32_t a = (x * 7 + y * 13 + side) & 0xFF;
            im.pixels[std::size_t{y} * side + x] =
                a << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y + side) & 0xFF);
        }
    return im;
}

// Straight RGBA read by libpng's simplified reader, as 0xAARRGGBB.
std::vector<std::uint32_t> readPng(std::span<const std::uint8_t> data, std::uint32_t& w,
                                   std::uint32_t& h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB little-endian
    std::vector<std::uint32_t> out(std::size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    w = image.width;
    h = image.height;
    return out;
}

// Checks one image block against the picture it came from.
void expectBitmap(const ByteBuffer& file, std::size_t at, std::size_t size, const IconImage& im) {
    const std::uint32_t s = im.side;
    // Mask rows round up to whole 32-bit words: a side of 33 gives (33 + 31) / 32 * 4 = 8 bytes.
    const std::size_t maskStride = (s + 31) / 32 * 4;
    // For a side of 1 this is 40 + 4 + 4 = 48 bytes.
    ASSERT_EQ(size, 40 + std::size_t{s} * s * 4 + maskStride * s);
    EXPECT_EQ(u32At(file, at), 40u);
    EXPECT_EQ(u32At(file, at + 4), s);
    // The header height is doubled because it counts the colour rows and the mask rows together.
    EXPECT_EQ(u32At(file, at + 8), 2 * s);
    EXPECT_EQ(u16At(file, at + 12), 1u);
    EXPECT_EQ(u16At(file, at + 14), 32u);
    EXPECT_EQ(u32At(file, at + 16), 0u);
    // The image size field counts the pixels and the mask, everything after the header.
    EXPECT_EQ(u32At(file, at + 20), size - 40);
    for (std::size_t k = 24; k < 40; ++k) EXPECT_EQ(file[at + k], 0) << "header byte " << k;
    const std::size_t pixels = at + 40;
    const std::size_t mask = pixels + std::size_t{s} * s * 4;
    int wrong = 0;
    // Stored row 0 is the picture's bottom row, y = s - 1.
    for (std::uint32_t stored = 0; stored < s; ++stored) {
        const std::uint32_t y = s - 1 - stored;
        for (std::uint32_t x = 0; x < s; ++x) {
            const std::uint32_t want = im.pixels[std::size_t{y} * s + x];
            const std::size_t p = pixels + (std::size_t{stored} * s + x) * 4;
            const std::uint32_t got =
                file[p] | file[p + 1] << 8 | file[p + 2] << 16 | std::uint32_t{file[p + 3]} << 24;
            // Mask bits run from the most significant bit: x = 9 is bit 6 of byte 1 in its row.
            const bool bit = (file[mask + stored * maskStride + x / 8] >> (7 - x % 8)) & 1;
            // Mismatches are counted, so one check at the end covers every pixel and bit.
            if (got != want || bit != ((want >> 24) < 128)) ++wrong;
        }
        // The padding bits of each mask row stay clear.
        for (std::uint32_t x = s; x < maskStride * 8; ++x)
            if ((file[mask + stored * maskStride + x / 8] >> (7 - x % 8)) & 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

struct LayoutCase {
    std::string name;
    std::vector<std::uint32_t> sides;  // in the order given to the writer
    // When false, only side 256 is expected as PNG and the other sides as bitmap blocks.
    bool allPng;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ModernIconLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ModernIconLayout, DirectoryAndImagesDescribeEachOtherExactly) {
    const LayoutCase& c = GetParam();
    std::vector<IconImage> images;
    for (const std::uint32_t s : c.sides) images.push_back(patterned(s));
    const ModernIconResult result = writeModernIcon(images, c.allPng);
    ASSERT_TRUE(result) << iconErrorName(*result.error);
    const ByteBuffer& f = result.bytes;

    // The directory is expected in ascending side order, whatever order the sides were given in.
    std::vector<std::uint32_t> ascending = c.sides;
    std::sort(ascending.begin(), ascending.end());
    ASSERT_GE(f.size(), 6 + 16 * ascending.size());
    // The header holds 0, then type 1, then the entry count.
    EXPECT_EQ(u16At(f, 0), 0u);
    EXPECT_EQ(u16At(f, 2), 1u);
    ASSERT_EQ(u16At(f, 4), ascending.size());

    // Images are expected to follow the 16-byte entries directly, back to back in directory order.
    // Each offset must be the previous offset plus its size, so there are no gaps and no overlaps.
    std::size_t expectedOffset = 6 + 16 * ascending.size();
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        const std::uint32_t s = ascending[i];
        SCOPED_TRACE("side " + std::to_string(s));
        const std::size_t e = 6 + 16 * i;
        // A width or height byte of 0 stands for 256, which a byte cannot hold, while side 255 is
        // written as 255.
        EXPECT_EQ(f[e], s == 256 ? 0 : s);
        EXPECT_EQ(f[e + 1], s == 256 ? 0 : s);
        EXPECT_EQ(f[e + 2], 0);  // colour count
        EXPECT_EQ(f[e + 3], 0);  // reserved
        EXPECT_EQ(u16At(f, e + 4), 1u);
        EXPECT_EQ(u16At(f, e + 6), 32u);
        const std::size_t size = u32At(f, e + 8);
        const std::size_t offset = u32At(f, e + 12);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(offset + size, f.size());
        expectedOffset = offset + size;

        const IconImage want = patterned(s);
        const std::span<const std::uint8_t> block(f.data() + offset, size);
        // A side of 256 is expected as PNG even when allPng is false.
        if (c.allPng || s == 256) {
            std::uint32_t w = 0, h = 0;
            const auto pixels = readPng(block, w, h);
            ASSERT_EQ(w, s);
            ASSERT_EQ(h, s);
            // Bytes 24 and 25 are the IHDR bit depth and colour type: 8 signature bytes, plus the
            // chunk's 4-byte length and 4-byte type, plus 4 bytes of width and 4 of height.
            EXPECT_EQ(block[25], 6) << "colour type RGBA";
            EXPECT_EQ(block[24], 8) << "8 bits a channel";
            EXPECT_EQ(pixels, want.pixels);
        } else {
            expectBitmap(f, offset, size, want);
        }
    }
    // The file must end right after the last image block.
    EXPECT_EQ(expectedOffset, f.size()) << "nothing after the last image";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ModernIconLayout,
    ::testing::Values(LayoutCase{"One1", {1}, false}, LayoutCase{"One31", {31}, false},
                      LayoutCase{"One33", {33}, false}, LayoutCase{"Only256", {256}, false},
                      LayoutCase{"FaviconUnsorted", {48, 16, 32}, false},
                      LayoutCase{"AppIcon", {16, 24, 32, 48, 64, 128, 256}, false},
                      LayoutCase{"EdgesWithPng", {1, 255, 256}, true},
                      LayoutCase{"AllPng", {16, 48}, true}),
    [](const auto& info) { return info.param.name; });

// A 4x4 opaque black picture whose top row starts with alphas 0, 127 and 128. Only alpha 0 and 127
// fall below 128, so the mask byte is 1100 0000.
TEST(ModernIconMask, BitIsSetExactlyWhereAlphaIsBelowHalf) {
    // One row of 4: alpha 0, 127, 128, 255.
    IconImage im{4, std::vector<std::uint32_t>(16, 0xFF000000)};
    im.pixels[0] = 0x00123456;
    im.pixels[1] = 0x7F123456;
    im.pixels[2] = 0x80123456;
    const ByteBuffer block = bitmapImageBlock(im);
    // The header, then 16 pixels of 4 bytes, then three 4-byte mask rows (4 pixels pad to 4 bytes)
    // come before the top row's mask.
    const std::size_t topRowMask = 40 + 16 * 4 + 3 * 4;  // the top row is stored last
    EXPECT_EQ(block[topRowMask], 0b1100'0000);
    EXPECT_EQ(block[topRowMask - 4], 0);  // the row below: all opaque
    // A transparent pixel keeps its colour bytes: readers that use alpha see them.
    const std::size_t topRowPixels = 40 + 3 * 16;
    EXPECT_EQ(block[topRowPixels], 0x56);
    EXPECT_EQ(block[topRowPixels + 3], 0x00);
}

struct RefusedCase {
    std::string name;
    std::vector<IconImage> images;
    IconError error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ModernIconRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ModernIconRefused, WithTheReasonAndNoBytes) {
    const RefusedCase& c = GetParam();
    const ModernIconResult result = writeModernIcon(c.images);
    ASSERT_FALSE(result);
    EXPECT_EQ(*result.error, c.error) << iconErrorName(*result.error);
    EXPECT_TRUE(result.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ModernIconRefused,
    ::testing::Values(
        RefusedCase{"NoImages", {}, IconError::NoImages},
        RefusedCase{"SideZero", {IconImage{0, {}}}, IconError::SideOutOfRange},
        RefusedCase{"Side257", {patterned(16), patterned(257)}, IconError::SideOutOfRange},
        RefusedCase{
            "Duplicate", {patterned(16), patterned(32), patterned(16)}, IconError::DuplicateSide},
        RefusedCase{"ShortPixels",
                    {IconImage{16, std::vector<std::uint32_t>(255)}},
                    IconError::WrongPixelCount}),
    [](const auto& info) { return info.param.name; });

// No error is returned for sides at both limits, 1 and 256.
TEST(ModernIconSides, CheckedWithoutPictures) {
    const std::vector<std::uint32_t> good{1, 16, 256};
    EXPECT_FALSE(checkIconSides(good));
    const std::vector<std::uint32_t> twice{16, 16};
    EXPECT_EQ(checkIconSides(twice), IconError::DuplicateSide);
}

// A pixel count that does not match width times height gives an empty buffer. The 3x2 picture,
// with alpha 0, 0x80 and odd values, must read back exactly.
TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
    EXPECT_TRUE(encodePng(2, 2, std::vector<std::uint32_t>(3)).empty());
    EXPECT_TRUE(encodePng(0, 0, {}).empty());
    std::uint32_t w = 0, h = 0;
    const std::vector<std::uint32_t> pixels{0x00000000, 0x80FF0000, 0xFF00FF00,
                                            0x12345678, 0xFFFFFFFF, 0x01020304};
    EXPECT_EQ(readPng(encodePng(3, 2, pixels), w, h), pixels);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
}

}  // namespace
}  // namespace icogen::icon
