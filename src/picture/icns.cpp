// macOS icon files (.icns): 'icns' and the file's length, then entries, each a four-letter type,
// its length (counting its own 8 header bytes) and its data, all big-endian. The images:
//
//   is32 il32 ih32 it32   16, 32, 48, 128: run-length RGB (it32 after 4 more bytes, zero), with
//                         the 8-bit alpha of s8mk l8mk h8mk t8mk (opaque without one)
//   icp4 icp5 icp6        16, 32, 64: PNG
//   ic07 ic08 ic09 ic10   128, 256, 512, 1024: PNG
//   ic11 ic12 ic13 ic14   32, 64, 256, 512 (16, 32, 128, 256 at twice the density): PNG
//   ic04 ic05             16, 32: PNG, or 'ARGB' and run-length alpha, red, green and blue
//
// Run-length data holds each channel after the other: a control byte below 0x80 is followed by
// that many plus one literal bytes; from 0x80 up, the next byte is repeated (control - 125) times.
// A run never crosses the end of a channel. RGB data exactly three bytes a pixel long is
// uncompressed and interleaved instead. JPEG 2000 data (in the PNG entries of files for older
// systems) is not read. Other entries (the table of contents, version, name, the old 1-, 4- and
// 8-bit icons and their 1-bit masks, the dark and selected variants) are skipped.
//
// The file's own length is trusted only as far as the bytes go: entries are read up to the
// smaller of it and the file's size. An entry that runs past that end is listed as corrupt and
// ends the walk; a length below 8 ends it too.
#include <algorithm>
#include <array>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/icon_directory.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {
namespace {

constexpr std::uint64_t kHeader = 8;  // before the file and before every entry
// More images than any icon family has: beyond this the file is refused, not listed.
constexpr std::size_t kMaxImages = 1024;
// How many images are tried for one picture before giving up, as for ICO.
constexpr std::size_t kMaxTries = 16;

constexpr std::uint32_t fourCc(const char (&s)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(s[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(s[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(s[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(s[3])};
}

enum class Storage : std::uint8_t {
    Rgb,          // run-length RGB with a separate mask
    RgbPrefixed,  // the same after four bytes
    Png,          // PNG (or JPEG 2000)
    PngOrArgb,    // PNG (or JPEG 2000) or 'ARGB' run-length
};

struct ImageType {
    std::uint32_t type;
    std::uint32_t side;
    Storage storage;
    std::uint32_t mask;  // the mask entry's type, for Rgb and RgbPrefixed
};

constexpr ImageType kImageTypes[] = {
    {fourCc("is32"), 16, Storage::Rgb, fourCc("s8mk")},
    {fourCc("il32"), 32, Storage::Rgb, fourCc("l8mk")},
    {fourCc("ih32"), 48, Storage::Rgb, fourCc("h8mk")},
    {fourCc("it32"), 128, Storage::RgbPrefixed, fourCc("t8mk")},
    {fourCc("icp4"), 16, Storage::Png, 0},
    {fourCc("icp5"), 32, Storage::Png, 0},
    {fourCc("icp6"), 64, Storage::Png, 0},
    {fourCc("ic04"), 16, Storage::PngOrArgb, 0},
    {fourCc("ic05"), 32, Storage::PngOrArgb, 0},
    {fourCc("ic07"), 128, Storage::Png, 0},
    {fourCc("ic08"), 256, Storage::Png, 0},
    {fourCc("ic09"), 512, Storage::Png, 0},
    {fourCc("ic10"), 1024, Storage::Png, 0},
    {fourCc("ic11"), 32, Storage::Png, 0},
    {fourCc("ic12"), 64, Storage::Png, 0},
    {fourCc("ic13"), 256, Storage::Png, 0},
    {fourCc("ic14"), 512, Storage::Png, 0},
};

constexpr std::uint32_t kMaskTypes[] = {fourCc("s8mk"), fourCc("l8mk"), fourCc("h8mk"),
                                        fourCc("t8mk")};

const ImageType* imageType(std::uint32_t type) {
    for (const ImageType& t : kImageTypes)
        if (t.type == type) return &t;
    return nullptr;
}

bool isJpeg2000(Bytes data) {
    // The JP2 signature box, or a bare codestream.
    return startsWith(data, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
           startsWith(data, {0xFF, 0x4F, 0xFF, 0x51});
}

struct Candidate {
    std::uint32_t index = 0;  // among the file's images
    const ImageType* type = nullptr;
    std::uint64_t offset = 0;  // where the data starts
    std::uint64_t length = 0;  // of the data, as the entry gives it
    Bytes data;                // empty when the entry runs past the end
    IconData coding = IconData::RunLength;
    std::optional<Bytes> mask;  // the matching mask entry's data, when there is one
    std::uint64_t width = 0, height = 0;
    std::uint32_t depth = 0;
    Check readable;
};

struct Family {
    std::vector<Candidate> images;
};

// What an image entry holds, as far as its first bytes and its mask tell.
void probe(Candidate& c) {
    const ImageType& t = *c.type;
    c.width = c.height = t.side;
    if (t.storage == Storage::Rgb || t.storage == Storage::RgbPrefixed) {
        c.coding = IconData::RunLength;
        c.depth = c.mask ? 32 : 24;
        const std::uint64_t least = t.storage == Storage::RgbPrefixed ? 5 : 1;
        if (c.data.size() < least) c.readable = fail(Failure::Corrupt, "image entry cut short");
        if (c.mask && c.mask->size() != std::uint64_t{t.side} * t.side)
            c.readable =
                fail(Failure::Corrupt, detailf("mask of %llu bytes for %u x %u pixels",
                                               static_cast<unsigned long long>(c.mask->size()),
                                               unsigned{t.side}, unsigned{t.side}));
        return;
    }
    if (const auto png = readPngHeader(c.data)) {
        c.coding = IconData::Png;
        if (!png->complete) {
            c.readable = fail(Failure::Corrupt, "PNG image header cut short");
            return;
        }
        c.width = png->width;
        c.height = png->height;
        c.depth = png->bitsPerPixel;
        return;
    }
    if (isJpeg2000(c.data)) {
        c.coding = IconData::Jpeg2000;
        c.readable = fail(Failure::Unsupported, "a JPEG 2000 image");
        return;
    }
    if (t.storage == Storage::PngOrArgb && startsWith(c.data, {'A', 'R', 'G', 'B'})) {
        c.coding = IconData::RunLength;
        c.depth = 32;
        return;
    }
    c.coding = IconData::Png;
    c.readable = fail(Failure::Corrupt, "an image entry that is neither PNG nor run-length data");
}

// The file's images with their masks; Corrupt when it has none.
Result<Family> readFamily(Bytes bytes) {
    const auto declared = readU32(bytes, 4, std::endian::big);
    if (!sniffIcns(bytes) || !declared) return fail(Failure::NotAPicture);
    const std::uint64_t end = std::min<std::uint64_t>(*declared, bytes.size());

    Family family;
    std::array<std::optional<Bytes>, std::size(kMaskTypes)> masks;
    std::uint64_t at = kHeader;
    while (end - at >= kHeader) {
        const std::uint32_t type = *readU32(bytes, at, std::endian::big);
        const std::uint64_t length = *readU32(bytes, at + 4, std::endian::big);
        if (length < kHeader) break;
        const bool whole = length <= end - at;
        if (const ImageType* t = imageType(type)) {
            if (family.images.size() == kMaxImages)
                return fail(Failure::TooLarge, detailf("over %zu images", kMaxImages));
            Candidate c;
            c.index = static_cast<std::uint32_t>(family.images.size());
            c.type = t;
            c.offset = at + kHeader;
            c.length = length - kHeader;
            if (whole) c.data = *sliceOf(bytes, c.offset, c.length);
            family.images.push_back(c);
        } else {
            // A mask cut short is kept empty: its image is then corrupt, not opaque.
            for (std::size_t m = 0; m < std::size(kMaskTypes); ++m)
                if (type == kMaskTypes[m] && !masks[m])
                    masks[m] = whole ? *sliceOf(bytes, at + kHeader, length - kHeader) : Bytes{};
        }
        if (!whole) break;
        at += length;
    }
    if (family.images.empty()) return fail(Failure::Corrupt, "no image entries");

    // In a file cut short, a mask that is not there may be one that was cut off: its image is
    // then corrupt rather than opaque.
    const bool cutShort = *declared > bytes.size();
    for (Candidate& c : family.images) {
        if (c.data.empty()) {
            c.readable = fail(Failure::Corrupt, "image entry runs past the end of the file");
            continue;
        }
        for (std::size_t m = 0; m < std::size(kMaskTypes); ++m)
            if (c.type->mask == kMaskTypes[m]) {
                c.mask = masks[m];
                if (!c.mask && cutShort) c.readable = fail(Failure::Corrupt);
            }
        probe(c);
    }
    return family;
}

// `channels` planes of `count` bytes each, unpacked from run-length data; Corrupt when the data
// ends before them or a run crosses the end of a plane. Bytes after the last plane are ignored.
Result<std::vector<std::uint8_t>> unpackPlanes(Bytes data, std::uint64_t count, unsigned channels) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count * channels));
    std::uint64_t at = 0;
    ByteReader r(data);
    for (unsigned c = 1; c <= channels; ++c) {
        const std::uint64_t planeEnd = count * c;
        while (at < planeEnd) {
            const std::uint8_t control = r.u8();
            if (!r.ok()) return fail(Failure::Corrupt, "run-length data ends early");
            if (control < 0x80) {
                const std::uint64_t n = control + 1u;
                const auto literal = r.span(n);
                if (!r.ok() || n > planeEnd - at)
                    return fail(Failure::Corrupt, "run-length data ends early or overruns a plane");
                std::copy(literal.begin(), literal.end(), out.begin() + static_cast<long>(at));
                at += n;
            } else {
                const std::uint64_t n = control - 125u;
                const std::uint8_t value = r.u8();
                if (!r.ok() || n > planeEnd - at)
                    return fail(Failure::Corrupt, "run-length data ends early or overruns a plane");
                std::fill_n(out.begin() + static_cast<long>(at), n, value);
                at += n;
            }
        }
    }
    return out;
}

DecodeResult decodeRunLength(const Candidate& c, const DecodeOptions& options) {
    const std::uint32_t side = c.type->side;
    if (const Check size = checkSize(side, side, options.limits); !size) return size.failed();
    const std::uint64_t count = std::uint64_t{side} * side;

    // Each pixel's channels, as offsets into `planes`: alpha (or none), red, green, blue.
    std::vector<std::uint8_t> planes;
    std::uint64_t alpha = 0, red = 0, green = 0, blue = 0, step = 1;
    bool ownAlpha = false;
    if (c.type->storage == Storage::PngOrArgb) {
        auto unpacked = unpackPlanes(tailOf(c.data, 4), count, 4);
        if (!unpacked) return unpacked.failed();
        planes = std::move(*unpacked);
        ownAlpha = true;
        red = count;
        green = 2 * count;
        blue = 3 * count;
    } else {
        const Bytes rgb = tailOf(c.data, c.type->storage == Storage::RgbPrefixed ? 4 : 0);
        if (rgb.size() == 3 * count) {
            planes.assign(rgb.begin(), rgb.end());
            green = 1;
            blue = 2;
            step = 3;
        } else {
            auto unpacked = unpackPlanes(rgb, count, 3);
            if (!unpacked) return unpacked.failed();
            planes = std::move(*unpacked);
            green = count;
            blue = 2 * count;
        }
    }
    const std::uint8_t* maskBytes = c.mask ? c.mask->data() : nullptr;

    RowReducer reducer(side, side, options.sizeHint);
    std::vector<std::uint32_t> row(side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint64_t i = std::uint64_t{y} * side + x;
            const std::uint64_t p = i * step;
            const std::uint32_t a = ownAlpha ? planes[alpha + i] : maskBytes ? maskBytes[i] : 0xFFu;
            row[x] = a << 24 | std::uint32_t{planes[red + p]} << 16 |
                     std::uint32_t{planes[green + p]} << 8 | planes[blue + p];
        }
        reducer.pushRow(y, row.data());
    }
    return makePicture(Kind::Icns, side, side, reducer.outWidth(), reducer.outHeight(),
                       reducer.finish(0x00000000), AlphaUse::OverBoard);
}

DecodeResult decodeCandidate(const Candidate& c, const DecodeOptions& options) {
    if (!c.readable) return c.readable.failed();
    if (c.coding == IconData::Png) {
        if (const Check size = checkSize(c.width, c.height, options.limits); !size)
            return size.failed();
        DecodeResult r = decodePng(c.data, options);
        if (r.picture) {
            r.picture->kind = Kind::Icns;
            r.picture->alphaUse = AlphaUse::OverBoard;
        } else if (r.failure == Failure::NotAPicture) {
            r.failure = Failure::Corrupt;
        }
        return r;
    }
    return decodeRunLength(c, options);
}

IconEntry entryOf(const Candidate& c) {
    IconEntry e;
    e.index = c.index;
    e.width = c.width;
    e.height = c.height;
    e.bitCount = c.depth;
    e.png = c.coding == IconData::Png;
    e.coding = c.coding;
    e.offset = c.offset;
    e.byteSize = c.length;
    if (!c.readable) {
        e.problem = c.readable.failure;
    } else if (const Check size = checkSize(c.width, c.height, Limits{}); !size) {
        e.problem = size.failure;
    }
    return e;
}

}  // namespace

bool sniffIcns(Bytes bytes) {
    const auto length = readU32(bytes, 4, std::endian::big);
    return startsWith(bytes, {'i', 'c', 'n', 's'}) && length && *length >= kHeader;
}

IconDirectory listIcnsEntries(Bytes bytes) {
    const auto family = readFamily(bytes);
    if (!family) {
        IconDirectory unlisted = family.failed();
        unlisted.kind = Kind::Icns;
        return unlisted;
    }
    std::vector<IconEntry> entries;
    for (const Candidate& c : family->images) entries.push_back(entryOf(c));
    return IconDirectory(Kind::Icns, std::move(entries));
}

DecodeResult decodeIcnsEntry(Bytes bytes, std::uint32_t index, const DecodeOptions& options) {
    const auto family = readFamily(bytes);
    if (!family) return family.failed();
    if (index >= family->images.size())
        return fail(
            Failure::Corrupt,
            detailf("no image %u of %zu", static_cast<unsigned>(index) + 1, family->images.size()));
    return decodeCandidate(family->images[index], options);
}

// The image that suits the size hint best (without one: the largest), as an icon size picks its
// image; when none decodes, the reason the first one tried failed.
DecodeResult decodeIcns(Bytes bytes, const DecodeOptions& options) {
    const auto family = readFamily(bytes);
    if (!family) return family.failed();
    std::vector<IconEntry> entries;
    for (const Candidate& c : family->images) entries.push_back(entryOf(c));
    const std::uint32_t side = options.sizeHint == 0 ? UINT32_MAX : options.sizeHint;
    const std::vector<std::uint32_t> order = entriesForSide(entries, side);
    std::optional<Failed> firstFailure;
    for (std::size_t i = 0; i < order.size() && i < kMaxTries; ++i) {
        DecodeResult r = decodeCandidate(family->images[order[i]], options);
        if (r.picture) return r;
        if (!firstFailure) firstFailure = r.failed();
    }
    for (std::size_t i = 0; i < entries.size() && !firstFailure; ++i)
        if (entries[i].problem)
            firstFailure = family->images[i].readable ? fail(*entries[i].problem)
                                                      : family->images[i].readable.failed();
    return firstFailure.value_or(fail(Failure::Corrupt, "no image to decode"));
}

}  // namespace icogen::picture::detail
