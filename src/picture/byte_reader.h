// Bounds-checked reading of untrusted bytes, little-endian (BMP, ICO, PCX, GIF) or big-endian
// (JPEG markers, PNG chunks, EXIF written "MM"). Offsets and counts are 64-bit so that a size
// taken from a file can never wrap around; nothing here reads outside the span. Every
// hand-written parser reads its integers through this header, and a ByteReader is also the one
// memory source that libpng, libjpeg and giflib read from: their read callbacks wrap one.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace icogen::picture::detail {

// The unsigned value of the N bytes at p (N at most 4), in the given byte order. Unchecked: for
// the checked reads below, and for pixel loops over rows whose length is already checked. Spelt
// out per size, in the form compilers turn into one load.
template <unsigned N>
constexpr std::uint32_t loadBytes(const std::uint8_t* p,
                                  std::endian order = std::endian::little) noexcept {
    static_assert(N >= 1 && N <= 4);
    const auto b = [p](unsigned i) { return std::uint32_t{p[i]}; };
    const bool little = order == std::endian::little;
    if constexpr (N == 1) return b(0);
    if constexpr (N == 2) return little ? b(0) | b(1) << 8 : b(0) << 8 | b(1);
    if constexpr (N == 3)
        return little ? b(0) | b(1) << 8 | b(2) << 16 : b(0) << 16 | b(1) << 8 | b(2);
    if constexpr (N == 4)
        return little ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                      : b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// `count` bytes at `offset`, or none when they are not all inside `bytes`.
inline std::optional<std::span<const std::uint8_t>> sliceOf(std::span<const std::uint8_t> bytes,
                                                            std::uint64_t offset,
                                                            std::uint64_t count) noexcept {
    if (offset > bytes.size() || count > bytes.size() - offset) return std::nullopt;
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// The bytes from `offset` to the end (empty when `offset` is at or past the end).
inline std::span<const std::uint8_t> tailOf(std::span<const std::uint8_t> bytes,
                                            std::uint64_t offset) noexcept {
    if (offset >= bytes.size()) return {};
    return bytes.subspan(static_cast<std::size_t>(offset));
}

// Whether `bytes` begins with `prefix` (false when it is shorter).
inline bool startsWith(std::span<const std::uint8_t> bytes,
                       std::initializer_list<std::uint8_t> prefix) noexcept {
    if (bytes.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const std::uint8_t b : prefix)
        if (bytes[i++] != b) return false;
    return true;
}

// Reads that run past the end yield none.
inline std::optional<std::uint8_t> readU8(std::span<const std::uint8_t> b,
                                          std::uint64_t offset) noexcept {
    if (offset >= b.size()) return std::nullopt;
    return b[static_cast<std::size_t>(offset)];
}

inline std::optional<std::uint16_t> readU16(std::span<const std::uint8_t> b, std::uint64_t offset,
                                            std::endian order = std::endian::little) noexcept {
    const auto s = sliceOf(b, offset, 2);
    if (!s) return std::nullopt;
    return static_cast<std::uint16_t>(loadBytes<2>(s->data(), order));
}

inline std::optional<std::uint32_t> readU32(std::span<const std::uint8_t> b, std::uint64_t offset,
                                            std::endian order = std::endian::little) noexcept {
    const auto s = sliceOf(b, offset, 4);
    if (!s) return std::nullopt;
    return loadBytes<4>(s->data(), order);
}

inline std::optional<std::int32_t> readI32(std::span<const std::uint8_t> b,
                                           std::uint64_t offset) noexcept {
    const auto v = readU32(b, offset);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

// A cursor over a span, reading integers in one byte order. A read past the end yields 0 (or an
// empty span), leaves the cursor at the end and makes ok() false for good, so a run of reads can
// be checked once at the end. upTo() is the exception: it takes what there is, as a library's
// read callback does, and leaves ok() alone.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::uint64_t offset = 0,
                        std::endian order = std::endian::little) noexcept
        : bytes_(bytes), order_(order) {
        seek(offset);
    }

    bool ok() const noexcept { return ok_; }
    std::uint64_t offset() const noexcept { return pos_; }
    std::uint64_t size() const noexcept { return bytes_.size(); }
    std::uint64_t remaining() const noexcept { return bytes_.size() - pos_; }
    bool has(std::uint64_t count) const noexcept { return count <= remaining(); }
    bool atEnd() const noexcept { return pos_ == bytes_.size(); }
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }

    void seek(std::uint64_t offset) noexcept {
        if (offset > bytes_.size()) {
            pos_ = bytes_.size();
            ok_ = false;
        } else {
            pos_ = offset;
        }
    }

    void skip(std::uint64_t count) noexcept {
        if (!has(count)) {
            pos_ = bytes_.size();
            ok_ = false;
        } else {
            pos_ += count;
        }
    }

    // The byte `ahead` bytes past the cursor, without moving; none past the end.
    std::optional<std::uint8_t> peek(std::uint64_t ahead = 0) const noexcept {
        if (ahead >= remaining()) return std::nullopt;
        return bytes_[static_cast<std::size_t>(pos_ + ahead)];
    }

    std::uint8_t u8() noexcept { return static_cast<std::uint8_t>(take<1>()); }
    std::uint16_t u16() noexcept { return static_cast<std::uint16_t>(take<2>()); }
    std::uint32_t u24() noexcept { return take<3>(); }
    std::uint32_t u32() noexcept { return take<4>(); }
    std::int16_t i16() noexcept { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }

    // The next `count` bytes, or an empty span (and ok() false) when fewer are left.
    std::span<const std::uint8_t> span(std::uint64_t count) noexcept {
        if (!has(count)) {
            pos_ = bytes_.size();
            ok_ = false;
            return {};
        }
        return advance(count);
    }

    // The next `count` bytes, or as many as are left (none at the end).
    std::span<const std::uint8_t> upTo(std::uint64_t count) noexcept {
        return advance(count < remaining() ? count : remaining());
    }

  private:
    std::span<const std::uint8_t> advance(std::uint64_t count) noexcept {
        const auto s =
            bytes_.subspan(static_cast<std::size_t>(pos_), static_cast<std::size_t>(count));
        pos_ += count;
        return s;
    }

    template <unsigned N>
    std::uint32_t take() noexcept {
        if (!has(N)) {
            pos_ = bytes_.size();
            ok_ = false;
            return 0;
        }
        const std::uint32_t v = loadBytes<N>(bytes_.data() + pos_, order_);
        pos_ += N;
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::endian order_;
    std::uint64_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace icogen::picture::detail
