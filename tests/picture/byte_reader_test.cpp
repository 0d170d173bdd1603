// The one byte reader every parser reads through, and the memory source the libraries read
// from: both byte orders, and nothing read, skipped or handed out past the end of the bytes.
#include "picture/byte_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace icogen::picture::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kCounting = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

struct OrderCase {
    const char* name;
    std::endian order;
    std::uint16_t u16;  // the values of 01 02 03 04 read from the start
    std::uint32_t u24;
    std::uint32_t u32;
    std::int32_t negative;  // FE FF FF FF as a signed value
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class ByteOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ByteOrder, ReadsTheSameThroughTheCursorAndAtOffsets) {
    const OrderCase& c = GetParam();
    ByteReader r(kCounting, 0, c.order);
    EXPECT_EQ(r.u16(), c.u16);
    r.seek(0);
    EXPECT_EQ(r.u24(), c.u24);
    r.seek(0);
    EXPECT_EQ(r.u32(), c.u32);
    EXPECT_EQ(r.offset(), 4u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(readU16(kCounting, 0, c.order), c.u16);
    EXPECT_EQ(readU32(kCounting, 0, c.order), c.u32);
    EXPECT_EQ(loadBytes<3>(kCounting.data(), c.order), c.u24);
    // Read from an offset, the values move along by a byte.
    EXPECT_EQ(readU16(kCounting, 1, c.order), c.order == std::endian::big ? 0x0203 : 0x0302);

    const Bytes negative = {0xFE, 0xFF, 0xFF, 0xFE};
    ByteReader n(negative, 0, c.order);
    EXPECT_EQ(n.i32(), c.negative);
}

INSTANTIATE_TEST_SUITE_P(Both, ByteOrder,
                         ::testing::Values(OrderCase{"LittleEndian", std::endian::little, 0x0201,
                                                     0x030201, 0x04030201, -0x01000002},
                                           OrderCase{"BigEndian", std::endian::big, 0x0102,
                                                     0x010203, 0x01020304, -0x01000002}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteReader, ALittleEndianReaderIsTheDefault) {
    ByteReader r(kCounting);
    EXPECT_EQ(r.u32(), 0x04030201u);
    EXPECT_EQ(readU32(kCounting, 2), 0x06050403u);
}

TEST(ByteReader, AReadPastTheEndYieldsZeroStopsAtTheEndAndFailsForGood) {
    ByteReader r(kCounting, 4);
    EXPECT_EQ(r.u32(), 0u) << "only two bytes are left";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.offset(), kCounting.size());
    r.seek(0);
    EXPECT_EQ(r.u8(), 0x01) << "reads work again after a seek";
    EXPECT_FALSE(r.ok()) << "but the failure is kept";

    ByteReader s(kCounting);
    EXPECT_TRUE(s.span(7).empty());
    EXPECT_FALSE(s.ok());
    ByteReader k(kCounting);
    k.skip(7);
    EXPECT_FALSE(k.ok());
    EXPECT_EQ(k.offset(), kCounting.size());
    ByteReader beyond(kCounting, 7);
    EXPECT_FALSE(beyond.ok());
    EXPECT_TRUE(beyond.atEnd());
}

TEST(ByteReader, ReadsEndingExactlyAtTheEndSucceed) {
    ByteReader r(kCounting, 2, std::endian::big);
    EXPECT_EQ(r.u32(), 0x03040506u);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(readU32(kCounting, 2), 0x06050403u);
    EXPECT_EQ(readU32(kCounting, 3), std::nullopt);
    EXPECT_EQ(readU16(kCounting, 5), std::nullopt);
    EXPECT_EQ(readU8(kCounting, 6), std::nullopt);
}

TEST(ByteReader, OffsetsNearTheTopOfTheRangeDoNotWrapAround) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(readU32(kCounting, top - 1), std::nullopt);
    EXPECT_EQ(readU16(kCounting, top), std::nullopt);
    EXPECT_EQ(sliceOf(kCounting, 2, top - 1), std::nullopt);
    EXPECT_TRUE(tailOf(kCounting, top).empty());
    ByteReader r(kCounting, 2);
    r.skip(top - 1);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.peek(top), std::nullopt);
    EXPECT_TRUE(r.upTo(top).empty());
}

TEST(ByteReader, PeekLooksAheadWithoutMoving) {
    ByteReader r(kCounting, 4);
    EXPECT_EQ(r.peek(), 0x05);
    EXPECT_EQ(r.peek(1), 0x06);
    EXPECT_EQ(r.peek(2), std::nullopt);
    EXPECT_EQ(r.offset(), 4u);
    EXPECT_TRUE(r.ok());
}

// The memory source libpng, libjpeg and giflib read through: each asks for a count and gets at
// most what is left, never a byte beyond the end, and a short read is no failure of the reader.
TEST(MemorySource, HandsOutAtMostWhatIsLeft) {
    ByteReader source(kCounting);
    const auto first = source.upTo(4);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.data(), kCounting.data()) << "the bytes themselves, not a copy";
    const auto rest = source.upTo(4);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], 0x05);
    EXPECT_EQ(rest[1], 0x06);
    EXPECT_TRUE(source.upTo(1).empty());
    EXPECT_TRUE(source.atEnd());
    EXPECT_TRUE(source.ok());
    EXPECT_TRUE(source.upTo(0).empty());
}

TEST(Prefix, IsTheFirstBytesOnly) {
    EXPECT_TRUE(startsWith(kCounting, {0x01, 0x02}));
    EXPECT_TRUE(startsWith(kCounting, {}));
    EXPECT_FALSE(startsWith(kCounting, {0x02}));
    EXPECT_FALSE(startsWith(Bytes{0x01}, {0x01, 0x02})) << "shorter than the prefix";
}

}  // namespace
}  // namespace icogen::picture::detail
