/*
 * Decodes GIF LZW image data into colour indices one line at a time. nextCode pulls codes of the
 * current width, lowest bit first, out of length-prefixed sub-blocks. readLine turns each code
 * into its string through the prefix, suffix and first tables, and keeps indices that overflow the
 * line in pending_ for the next call. The table, code width and previous code carry across calls,
 * so lines must be read in order from one reader, and once finished_ is set no further codes are
 * read.
 */
#include "picture/gif_lzw.h"

namespace icogen::picture::detail {
namespace {
constexpr int kMaxCodes = 4096;  // 12-bit codes
}

GifLzwReader::GifLzwReader(std::span<const std::uint8_t> data, int minCodeSize)
    : in_(data),
      minCodeSize_(minCodeSize),
      codeSize_(minCodeSize + 1),
      clear_(1 << minCodeSize),
      end_(clear_ + 1),
      next_(clear_ + 2),
      prefix_(kMaxCodes),
      suffix_(kMaxCodes),
      first_(kMaxCodes) {
    // Codes below the clear code stand for one index each, so their suffix and first index are the
    // code itself; with minCodeSize 2, clear is 4, end is 5 and the first new entry is 6.
    for (int i = 0; i < clear_; ++i) {
        suffix_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
        first_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    }
    pending_.reserve(kMaxCodes);
}

int GifLzwReader::nextCode() {
    while (bitCount_ < codeSize_) {
        if (blockLeft_ == 0) {
            // The next sub-block: a length byte, 0 ending the data.
            if (dataEnded_ || in_.peek().value_or(0) == 0) {
                dataEnded_ = true;
                return -1;
            }
            blockLeft_ = in_.u8();
        }
        if (in_.atEnd()) {
            dataEnded_ = true;
            return -1;
        }
        // New bytes go above the bits still held, so codes come out lowest bit first and may span
        // bytes and sub-blocks.
        bitBuffer_ |= std::uint32_t{in_.u8()} << bitCount_;
        bitCount_ += 8;
        --blockLeft_;
    }
    // With codeSize 3 and buffer 0b10110, the code is 0b110 = 6 and 0b10 stays for the next code.
    const int code = static_cast<int>(bitBuffer_ & ((1u << codeSize_) - 1));
    bitBuffer_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return code;
}

bool GifLzwReader::readLine(std::uint16_t* out, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        if (!pending_.empty()) {
            // pending_ holds the string last index first, so its back is the next index in output
            // order.
            out[done++] = pending_.back();
            pending_.pop_back();
            continue;
        }
        if (finished_) return false;
        const int code = nextCode();
        if (code < 0 || code == end_) {
            if (code == end_) problem_ = "end code before the image is complete";
            finished_ = true;
            return false;
        }
        if (code == clear_) {
            codeSize_ = minCodeSize_ + 1;
            next_ = clear_ + 2;
            previous_ = -1;
            continue;
        }
        int string;
        if (previous_ < 0) {
            if (code >= clear_) {  // the first code after a clear must be an index
                problem_ = "LZW code after a clear is not a colour";
                finished_ = true;
                return false;
            }
            string = code;
        } else if (code < next_) {
            string = code;
            if (next_ < kMaxCodes) {
                prefix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(previous_);
                // The new entry is the previous string followed by the first index of this code's
                // string.
                suffix_[static_cast<std::size_t>(next_)] = first_[static_cast<std::size_t>(code)];
                first_[static_cast<std::size_t>(next_)] =
                    first_[static_cast<std::size_t>(previous_)];
                ++next_;
            }
        } else if (code == next_ && next_ < kMaxCodes) {
            // The string just being defined: the previous one and its own first index.
            prefix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(previous_);
            // A code equal to next_ is the previous string followed by that string's own first
            // index.
            suffix_[static_cast<std::size_t>(next_)] = first_[static_cast<std::size_t>(previous_)];
            first_[static_cast<std::size_t>(next_)] = first_[static_cast<std::size_t>(previous_)];
            string = next_++;
        } else {
            problem_ = "LZW code beyond the table";
            finished_ = true;
            return false;
        }
        // Unwind the string, last index first; a string is at most kMaxCodes long.
        for (int c = string; c >= clear_; c = prefix_[static_cast<std::size_t>(c)])
            pending_.push_back(suffix_[static_cast<std::size_t>(c)]);
        // The first index is pushed last, so it is output first.
        pending_.push_back(static_cast<std::uint16_t>(
            string >= clear_ ? first_[static_cast<std::size_t>(string)] : string));
        previous_ = code;
        // The width grows when the table reaches 2^codeSize; at 12 bits it stays, and from 4096
        // entries on, codes still decode but add no entries.
        if (next_ == (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
    }
    return true;
}

}  // namespace icogen::picture::detail
