// Writing the integers of a file format, little-endian (ICO, BMP) or big-endian (PNG chunks,
// .icns): the mirror of picture/'s ByteReader. storeBytes puts a value at a place already
// inside a buffer; a ByteWriter appends to a buffer it does not own, so a file is composed field
// by field in the order it is laid out. Every writer in the program composes its integers here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "icon/icon_file.h"

namespace icogen::icon {

// The low N bytes of `value` (N at most 4) at p, in the given byte order. Unchecked: p must point
// at N writable bytes. Usable in constant expressions, so fixed headers can be built at compile
// time.
template <unsigned N>
constexpr void storeBytes(std::uint8_t* p, std::uint32_t value,
                          std::endian order = std::endian::little) noexcept {
    static_assert(N >= 1 && N <= 4);
    const auto byte = [value](unsigned i) { return static_cast<std::uint8_t>(value >> (8 * i)); };
    for (unsigned i = 0; i < N; ++i) p[i] = byte(order == std::endian::little ? i : N - 1 - i);
}

// Appends to `out`, which it does not own and which must outlive it. Each call grows the buffer
// (and may throw std::bad_alloc as any vector does); nothing already in it is changed.
class ByteWriter {
  public:
    explicit ByteWriter(ByteBuffer& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v, std::endian order = std::endian::little) { put<2>(v, order); }
    void u32(std::uint32_t v, std::endian order = std::endian::little) { put<4>(v, order); }
    // `b` must not lie inside the buffer itself: growing it may move its bytes.
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void zeros(std::size_t count) { out_.resize(out_.size() + count, 0); }

    // The bytes in the buffer so far, including any that were there before this writer.
    std::size_t size() const { return out_.size(); }

  private:
    template <unsigned N>
    void put(std::uint32_t v, std::endian order) {
        const std::size_t at = out_.size();
        out_.resize(at + N);
        storeBytes<N>(out_.data() + at, v, order);
    }

    ByteBuffer& out_;
};

}  // namespace icogen::icon
