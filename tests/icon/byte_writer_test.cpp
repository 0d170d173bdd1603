// The byte writer: the bytes each store puts down in either order, that it is the exact mirror
// of the picture decoder's loadBytes, and that a ByteWriter only ever appends.
#include "icon/byte_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "picture/byte_reader.h"

namespace icogen::icon {
namespace {

// Stores `value` with storeBytes<N> between guard bytes; returns all 6 bytes.
template <unsigned N>
std::vector<std::uint8_t> stored(std::uint32_t value, std::endian order) {
    std::array<std::uint8_t, 6> b;
    b.fill(0xEE);
    storeBytes<N>(b.data() + 1, value, order);
    return {b.begin(), b.end()};
}

TEST(ByteWriter, StoreBytesWritesTheLowBytesInTheOrderAsked) {
    constexpr auto little = std::endian::little, big = std::endian::big;
    const std::uint32_t v = 0x12345678;
    struct Case {
        std::vector<std::uint8_t> got, want;
    };
    const Case cases[] = {
        {stored<1>(v, little), {0xEE, 0x78, 0xEE, 0xEE, 0xEE, 0xEE}},
        {stored<1>(v, big), {0xEE, 0x78, 0xEE, 0xEE, 0xEE, 0xEE}},
        {stored<2>(v, little), {0xEE, 0x78, 0x56, 0xEE, 0xEE, 0xEE}},
        {stored<2>(v, big), {0xEE, 0x56, 0x78, 0xEE, 0xEE, 0xEE}},
        {stored<3>(v, little), {0xEE, 0x78, 0x56, 0x34, 0xEE, 0xEE}},
        {stored<3>(v, big), {0xEE, 0x34, 0x56, 0x78, 0xEE, 0xEE}},
        {stored<4>(v, little), {0xEE, 0x78, 0x56, 0x34, 0x12, 0xEE}},
        {stored<4>(v, big), {0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// What storeBytes<N> puts down, loadBytes<N> reads back, for values with every byte distinct
// and the top bit of each byte set or clear.
template <unsigned N>
void expectMirror(std::endian order) {
    const std::uint64_t mask = (std::uint64_t{1} << (8 * N)) - 1;
    for (const std::uint32_t v :
         {0u, 1u, 0x80u, 0xFFu, 0x8001u, 0x7F80FFu, 0xFEDCBA98u, 0x01234567u, 0xFFFFFFFFu}) {
        std::array<std::uint8_t, 4> b{};
        storeBytes<N>(b.data(), v, order);
        EXPECT_EQ(picture::detail::loadBytes<N>(b.data(), order), v & mask)
            << N << " bytes, value " << v;
    }
}

TEST(ByteWriter, StoreBytesIsTheMirrorOfLoadBytes) {
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        expectMirror<1>(order);
        expectMirror<2>(order);
        expectMirror<3>(order);
        expectMirror<4>(order);
    }
}

TEST(ByteWriter, AppendsAfterWhatTheBufferHoldsAndCountsTheWholeBuffer) {
    ByteBuffer buffer{0xAA, 0xBB};
    ByteWriter out(buffer);
    EXPECT_EQ(out.size(), 2u);
    out.u8(0x01);
    out.u16(0x0203);
    out.u16(0x0405, std::endian::big);
    out.u32(0x06070809);
    out.u32(0x0A0B0C0D, std::endian::big);
    out.zeros(0);
    out.bytes({});
    const std::array<std::uint8_t, 3> some{0x10, 0x11, 0x12};
    out.bytes(some);
    out.zeros(3);
    const ByteBuffer want{0xAA, 0xBB, 0x01, 0x03, 0x02, 0x04, 0x05, 0x09, 0x08, 0x07, 0x06,
                          0x0A, 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x00, 0x00, 0x00};
    EXPECT_EQ(buffer, want);
    EXPECT_EQ(out.size(), want.size());

    // Two writers on one buffer take turns: each appends where the other stopped.
    ByteWriter second(buffer);
    second.u8(0x20);
    out.u8(0x21);
    EXPECT_EQ(buffer.size(), want.size() + 2);
    EXPECT_EQ(buffer[want.size()], 0x20);
    EXPECT_EQ(buffer[want.size() + 1], 0x21);
}

}  // namespace
}  // namespace icogen::icon
