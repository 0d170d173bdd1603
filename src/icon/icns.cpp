#include "icon/icns.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "icon/byte_writer.h"
#include "icon/png_image.h"

namespace icogen::icon {
namespace {

constexpr std::size_t kHeaderSize = 8;  // type and length, before every entry and the file
constexpr std::size_t kMaxLiteral = 128;
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 130;

using Type = std::array<char, 4>;

// An entry's (or the file's) header: its four-character type and its length, big-endian.
void putHeader(ByteWriter& out, const Type& type, std::size_t length) {
    for (const char c : type) out.u8(static_cast<std::uint8_t>(c));
    out.u32(static_cast<std::uint32_t>(length), std::endian::big);
}

enum class Data : std::uint8_t { RunLengthRgb, Mask, Png };

struct Slot {
    std::uint32_t side;
    Type type;
    Data data;
};

// Every entry, in the order they are written: by side, then as the table says.
constexpr Slot kSlots[] = {
    {16, {'i', 's', '3', '2'}, Data::RunLengthRgb}, {16, {'s', '8', 'm', 'k'}, Data::Mask},
    {32, {'i', 'l', '3', '2'}, Data::RunLengthRgb}, {32, {'l', '8', 'm', 'k'}, Data::Mask},
    {32, {'i', 'c', '1', '1'}, Data::Png},          {64, {'i', 'c', '1', '2'}, Data::Png},
    {128, {'i', 'c', '0', '7'}, Data::Png},         {256, {'i', 'c', '1', '3'}, Data::Png},
    {256, {'i', 'c', '0', '8'}, Data::Png},         {512, {'i', 'c', '1', '4'}, Data::Png},
    {512, {'i', 'c', '0', '9'}, Data::Png},         {1024, {'i', 'c', '1', '0'}, Data::Png},
};

// Whether a PNG file has a tRNS chunk, which not every .icns reader applies (Pillow's drops it).
bool hasTransparencyChunk(const ByteBuffer& png) {
    std::size_t at = 8;  // past the signature
    while (at + 8 <= png.size()) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       png.begin() + static_cast<std::ptrdiff_t>(at + 8), "tRNS"))
            return true;
        if (length > png.size() - at - 8) return false;
        at += 12 + length;
    }
    return false;
}

bool isIcnsSide(std::uint32_t side) {
    return std::find(std::begin(kIcnsSides), std::end(kIcnsSides), side) != std::end(kIcnsSides);
}

// The three channels packed one after the other. Readers take data exactly three bytes a pixel
// long for uncompressed interleaved RGB, so packed data of that length gets one literal split
// in two (a byte longer, the same pixels).
ByteBuffer packedRgb(const IconImage& image) {
    const std::size_t count = image.pixels.size();
    ByteBuffer packed;
    std::vector<std::uint8_t> channel(count);
    for (const int shift : {16, 8, 0}) {
        for (std::size_t i = 0; i < count; ++i)
            channel[i] = static_cast<std::uint8_t>(image.pixels[i] >> shift);
        const ByteBuffer one = packIcnsChannel(channel);
        packed.insert(packed.end(), one.begin(), one.end());
    }
    if (packed.size() != 3 * count) return packed;
    for (std::size_t at = 0; at < packed.size();) {
        const std::uint8_t control = packed[at];
        if (control >= 0x80) {
            at += 2;
            continue;
        }
        if (control == 0) {
            at += 2;
            continue;
        }
        // [n-1] b0 b1 ... becomes [0] b0 [n-2] b1 ...
        packed[at] = 0;
        const std::uint8_t rest = static_cast<std::uint8_t>(control - 1);
        packed.insert(packed.begin() + static_cast<std::ptrdiff_t>(at + 2), rest);
        return packed;
    }
    // Only runs and single literals: one byte past the three channels, which readers never reach.
    packed.push_back(0);
    return packed;
}

ByteBuffer alphaMask(const IconImage& image) {
    ByteBuffer mask(image.pixels.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(image.pixels[i] >> 24);
    return mask;
}

struct Entry {
    Type type;
    std::size_t block;  // in the list of data blocks
};

}  // namespace

ByteBuffer packIcnsChannel(std::span<const std::uint8_t> channel) {
    ByteBuffer out;
    out.reserve(channel.size() + channel.size() / kMaxLiteral + 1);
    std::size_t literalStart = 0;
    const auto flushLiterals = [&](std::size_t end) {
        while (literalStart < end) {
            const std::size_t n = std::min(end - literalStart, kMaxLiteral);
            out.push_back(static_cast<std::uint8_t>(n - 1));
            out.insert(out.end(), channel.begin() + static_cast<std::ptrdiff_t>(literalStart),
                       channel.begin() + static_cast<std::ptrdiff_t>(literalStart + n));
            literalStart += n;
        }
    };
    std::size_t i = 0;
    while (i < channel.size()) {
        std::size_t run = 1;
        while (i + run < channel.size() && run < kMaxRun && channel[i + run] == channel[i]) ++run;
        if (run >= kMinRun) {
            flushLiterals(i);
            out.push_back(static_cast<std::uint8_t>(run + 125));
            out.push_back(channel[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flushLiterals(channel.size());
    return out;
}

IcnsResult writeIcns(std::span<const IcnsImage> images, std::span<const ByteBuffer> pngs) {
    IcnsResult result;
    if (images.empty()) {
        result.error = IconError::NoImages;
        return result;
    }
    std::vector<const IcnsImage*> bySide(std::size(kIcnsSides) + 1, nullptr);
    const auto slotOf = [](std::uint32_t side) {
        return static_cast<std::size_t>(
            std::find(std::begin(kIcnsSides), std::end(kIcnsSides), side) - std::begin(kIcnsSides));
    };
    for (const IcnsImage& im : images) {
        if (!isIcnsSide(im.side)) {
            result.error = IconError::SideNotInIcns;
            return result;
        }
        if (bySide[slotOf(im.side)]) {
            result.error = IconError::DuplicateSide;
            return result;
        }
        bySide[slotOf(im.side)] = &im;
    }
    for (const IcnsImage& im : images) {
        if (im.pixels.size() != std::uint64_t{im.side} * im.side) {
            result.error = IconError::WrongPixelCount;
            return result;
        }
    }

    try {
        // Each side's data once (its two PNG entries share one encoding).
        std::vector<ByteBuffer> blocks;
        std::vector<Entry> entries;
        std::uint32_t pngSide = 0;
        for (const Slot& slot : kSlots) {
            const IcnsImage* im = bySide[slotOf(slot.side)];
            if (!im) continue;
            switch (slot.data) {
                case Data::RunLengthRgb:
                    blocks.push_back(packedRgb(*im));
                    break;
                case Data::Mask:
                    blocks.push_back(alphaMask(*im));
                    break;
                case Data::Png:
                    if (pngSide == slot.side) {
                        entries.push_back({slot.type, blocks.size() - 1});
                        continue;
                    }
                    // A PNG given is taken unless its transparency is in a tRNS chunk; one made
                    // here is Small, with transparency always in an alpha channel (PngOptions).
                    if (const auto at = static_cast<std::size_t>(im - images.data());
                        at < pngs.size() && !pngs[at].empty() && !hasTransparencyChunk(pngs[at]))
                        blocks.push_back(pngs[at]);
                    else
                        blocks.push_back(
                            encodePng(im->side, im->side, im->pixels,
                                      {.effort = PngEffort::Small, .transparentPalette = false}));
                    if (blocks.back().empty()) {
                        result.error = IconError::PngFailed;
                        return result;
                    }
                    pngSide = slot.side;
                    break;
            }
            entries.push_back({slot.type, blocks.size() - 1});
        }

        std::uint64_t total = kHeaderSize + kHeaderSize + kHeaderSize * entries.size();
        for (const Entry& e : entries) total += kHeaderSize + blocks[e.block].size();
        if (total > UINT32_MAX) {
            result.error = IconError::OutOfMemory;
            return result;
        }
        result.bytes.reserve(static_cast<std::size_t>(total));
        ByteWriter out(result.bytes);
        putHeader(out, {'i', 'c', 'n', 's'}, static_cast<std::size_t>(total));
        putHeader(out, {'T', 'O', 'C', ' '}, kHeaderSize + kHeaderSize * entries.size());
        for (const Entry& e : entries) putHeader(out, e.type, kHeaderSize + blocks[e.block].size());
        for (const Entry& e : entries) {
            putHeader(out, e.type, kHeaderSize + blocks[e.block].size());
            out.bytes(blocks[e.block]);
        }
    } catch (const std::bad_alloc&) {
        result.bytes.clear();
        result.error = IconError::OutOfMemory;
    }
    return result;
}

}  // namespace icogen::icon
