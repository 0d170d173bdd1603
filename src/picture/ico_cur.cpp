// ICO and CUR files: a directory of images, each a bitmap with an AND mask or a PNG file. The
// image a user would want is shown: the largest, then the deepest.
//
// Hand-written because gdk-pixbuf, the one library on Debian with an ICO loader, refuses icons
// whose images are stored as PNG ("Compressed icons are not supported": every modern icon, for
// instance tests/data/corpus/mozilla-ico/png/2png.ico and
// image-rs/images/ico/images/png-32bpp-alpha.ico), and neither lists the images nor decodes one
// chosen image, which --list, --extract and the per-size sources need (icon_directory.h). PNG
// images go to libpng (png.cpp), bitmaps to bmp_dib.cpp.
#include <algorithm>
#include <vector>

#include "picture/bmp_dib.h"
#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/icon_directory.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {
namespace {

constexpr std::uint64_t kDirectoryHeader = 6;
constexpr std::uint64_t kEntrySize = 16;

struct Candidate {
    std::uint32_t index = 0;  // in the directory
    std::uint64_t offset = 0, byteSize = 0;
    std::uint64_t entryWidth = 0, entryHeight = 0;  // as the directory gives them
    Bytes data;                                     // the image's bytes, cut to the file's end
    bool png = false;
    std::uint64_t width = 0, height = 0;
    std::uint32_t depth = 0;
    std::optional<DibHeader> dib;
    Check readable;  // fails with why the image cannot be read, when it cannot
};

// Size and depth as the image itself states them; the directory's own values count only when
// the image gives none.
void probe(Candidate& c, std::uint64_t entryWidth, std::uint64_t entryHeight) {
    c.width = entryWidth;
    c.height = entryHeight;
    if (const auto png = readPngHeader(c.data)) {
        c.png = true;
        if (png->complete) {
            c.width = png->width;
            c.height = png->height;
            c.depth = png->bitsPerPixel;
        }
        return;
    }
    const Result<DibHeader> parsed = readDibHeader(c.data);
    if (!parsed) {
        c.readable = parsed.failed();
        return;
    }
    DibHeader h = *parsed;
    // The bitmap's height covers the image and its AND mask.
    h.height /= 2;
    if (h.topDown || h.height == 0) {
        c.readable = fail(Failure::Corrupt,
                          h.topDown ? "a top-down bitmap image" : "a bitmap image without rows");
        return;
    }
    if (h.coding != DibCoding::Rgb && h.coding != DibCoding::Bitfields) {
        c.readable = fail(Failure::Unsupported, "an RLE-compressed bitmap image");
        return;
    }
    c.width = h.width;
    c.height = h.height;
    c.depth = h.bitCount;
    c.dib = h;
}

// Where a bitmap image's parts lie: the palette, then the XOR bitmap, then the AND mask, each
// right after the other. All offsets are within 64 bits for any header (sizes below 2^32).
struct BitmapParts {
    std::uint64_t paletteBegin = 0, pixelsBegin = 0, pixelBytes = 0, maskBegin = 0;
};

BitmapParts bitmapParts(const DibHeader& h) {
    BitmapParts p;
    p.paletteBegin = h.masksEnd;
    const std::uint64_t declared = dibDeclaredPaletteEntries(h);
    p.pixelsBegin = p.paletteBegin + declared * dibPaletteEntrySize(h);
    p.pixelBytes = dibStride(h.width, h.bitCount) * h.height;
    p.maskBegin = p.pixelsBegin + p.pixelBytes;
    return p;
}

// Whether a probed image can be decoded, as far as its headers tell.
Check checkHeaders(const Candidate& c, const Limits& limits) {
    if (!c.readable) return c.readable;
    if (const Check size = checkSize(c.width, c.height, limits); !size) return size;
    if (c.png) {
        if (c.data.size() < 26) return fail(Failure::Corrupt, "PNG image header cut short");
        return {};
    }
    const BitmapParts parts = bitmapParts(*c.dib);
    if (!sliceOf(c.data, parts.pixelsBegin, parts.pixelBytes))
        return fail(Failure::Corrupt, "bitmap image pixels cut short");
    return {};
}

DecodeResult decodeBitmapImage(const Candidate& c, const DecodeOptions& options, Kind kind) {
    DibHeader h = *c.dib;
    if (const Check size = checkSize(h.width, h.height, options.limits); !size)
        return size.failed();
    const Bytes data = c.data;

    const BitmapParts parts = bitmapParts(h);
    const std::uint64_t paletteBegin = parts.paletteBegin;
    const std::uint64_t pixelsBegin = parts.pixelsBegin;
    const auto pixels = sliceOf(data, pixelsBegin, parts.pixelBytes);
    if (!pixels) return fail(Failure::Corrupt, "bitmap image pixels cut short");
    const auto palette = readDibPalette(h, data, paletteBegin, pixelsBegin);
    const std::uint64_t maskBegin = parts.maskBegin;
    const std::uint64_t maskStride = dibStride(h.width, 1);

    // A 32-bit image carries its own alpha, unless every alpha is 0: then the AND mask decides.
    bool ownAlpha = false;
    if (h.bitCount == 32) {
        if (h.coding == DibCoding::Rgb) h.masks[3] = 0xFF000000;
        if (h.masks[3] != 0) {
            ByteReader r(*pixels);
            while (r.has(4) && !ownAlpha) ownAlpha = (r.u32() & h.masks[3]) != 0;
        }
    }
    h.useAlpha = ownAlpha;

    const auto width = static_cast<std::uint32_t>(h.width);
    const auto height = static_cast<std::uint32_t>(h.height);
    RowReducer reducer(width, height, options.sizeHint);
    std::vector<std::uint32_t> masked(width);
    const auto sink = [&](std::uint32_t y, const std::uint32_t* argb) {
        if (!argb) {
            reducer.pushBlankRow(y);
            return;
        }
        if (ownAlpha) {
            reducer.pushRow(y, argb);
            return;
        }
        // Mask rows are stored bottom-up; mask bits missing from a short file are opaque.
        const std::uint64_t rowAt = maskBegin + (std::uint64_t{height} - 1 - y) * maskStride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto byte = readU8(data, rowAt + x / 8);
            const bool transparent = byte && (*byte & (0x80u >> (x % 8))) != 0;
            masked[x] = transparent ? (argb[x] & 0x00FFFFFF) : (argb[x] | 0xFF000000u);
        }
        reducer.pushRow(y, masked.data());
    };
    decodeDibRows(h, palette, *pixels, sink);
    return makePicture(kind, width, height, reducer.outWidth(), reducer.outHeight(),
                       reducer.finish(0x00000000), AlphaUse::OverBoard);
}

DecodeResult decodeCandidate(const Candidate& c, const DecodeOptions& options, Kind kind) {
    if (!c.readable) return c.readable.failed();
    if (c.png) {
        DecodeResult r = decodePng(c.data, options);
        if (r.picture) {
            r.picture->kind = kind;
            r.picture->alphaUse = AlphaUse::OverBoard;
        } else if (r.failure == Failure::NotAPicture) {
            r.failure = Failure::Corrupt;
        }
        return r;
    }
    return decodeBitmapImage(c, options, kind);
}

// The directory's images, probed; Corrupt when the directory itself is cut short or empty.
Result<std::vector<Candidate>> readDirectory(Bytes bytes) {
    const auto count = readU16(bytes, 4);
    if (!count) return fail(Failure::Corrupt, "directory cut short");
    if (*count == 0) return fail(Failure::Corrupt, "no images in the directory");
    const std::uint64_t entries = *count;
    const std::uint64_t directoryEnd = kDirectoryHeader + entries * kEntrySize;
    if (directoryEnd > bytes.size())
        return fail(Failure::Corrupt,
                    detailf("directory of %u images cut short", unsigned{*count}));

    std::vector<Candidate> candidates;
    ByteReader r(bytes, kDirectoryHeader);
    for (std::uint64_t i = 0; i < entries; ++i) {
        // Width, height (0 meaning 256), colour count, reserved, planes or hot spot x, bit
        // count or hot spot y, the image's size and its offset.
        const std::uint8_t width = r.u8();
        const std::uint8_t height = r.u8();
        r.skip(6);
        Candidate c;
        c.index = static_cast<std::uint32_t>(i);
        c.byteSize = r.u32();
        c.offset = r.u32();
        c.entryWidth = width == 0 ? 256 : width;
        c.entryHeight = height == 0 ? 256 : height;
        const std::uint64_t offset = c.offset;
        if (offset < directoryEnd || offset >= bytes.size()) {
            c.readable = fail(Failure::Corrupt, detailf("image %u at offset %llu, outside the file",
                                                        static_cast<unsigned>(i) + 1,
                                                        static_cast<unsigned long long>(offset)));
        } else {
            // The image runs to the end of the file: the sizes some writers put in the
            // directory are too small, a PNG ends itself, and the AND mask of a bitmap cut
            // short by the end of the file is still usable.
            c.data = tailOf(bytes, offset);
            probe(c, c.entryWidth, c.entryHeight);
        }
        candidates.push_back(c);
    }
    return candidates;
}

// ICO or CUR, as the first four bytes say; none for other bytes.
std::optional<Kind> iconKind(Bytes bytes) {
    if (startsWith(bytes, {0, 0, 1, 0})) return Kind::Ico;
    if (startsWith(bytes, {0, 0, 2, 0})) return Kind::Cur;
    return std::nullopt;
}

}  // namespace

DecodeResult decodeIcoCur(Bytes bytes, const DecodeOptions& options, Kind kind) {
    auto directory = readDirectory(bytes);
    if (!directory) return directory.failed();
    std::vector<Candidate>& candidates = *directory;

    // Readable images first, then the largest, the deepest, and the earliest in the directory.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.readable.passed != b.readable.passed) return a.readable.passed;
                         const std::uint64_t areaA = a.width * a.height;
                         const std::uint64_t areaB = b.width * b.height;
                         if (areaA != areaB) return areaA > areaB;
                         return a.depth > b.depth;
                     });

    // The best image that decodes; when none does, the reason the best one failed. A directory
    // of many broken images is not tried to the end.
    constexpr std::size_t kMaxTries = 16;
    std::optional<Failed> firstFailure;
    for (std::size_t i = 0; i < candidates.size() && i < kMaxTries; ++i) {
        const Candidate& c = candidates[i];
        DecodeResult r = decodeCandidate(c, options, kind);
        if (r.picture) return r;
        if (!firstFailure) firstFailure = r.failed();
    }
    return firstFailure.value_or(fail(Failure::Corrupt, "no image to decode"));
}

}  // namespace icogen::picture::detail

namespace icogen::picture {

using detail::Candidate;

namespace {

IconDirectory listEntries(std::span<const std::uint8_t> bytes) {
    if (detail::sniffIcns(bytes)) return detail::listIcnsEntries(bytes);
    const auto kind = detail::iconKind(bytes);
    if (!kind) return fail(Failure::NotAPicture);
    const auto candidates = detail::readDirectory(bytes);
    if (!candidates) {
        IconDirectory unlisted = candidates.failed();
        unlisted.kind = *kind;
        return unlisted;
    }
    const Limits limits;
    std::vector<IconEntry> entries;
    for (const Candidate& c : *candidates) {
        IconEntry e;
        e.index = c.index;
        // An image whose bytes lie outside the file has only the directory's size.
        e.width = c.data.empty() ? c.entryWidth : c.width;
        e.height = c.data.empty() ? c.entryHeight : c.height;
        e.bitCount = c.depth;
        e.png = c.png;
        e.coding = c.png ? IconData::Png : IconData::Bitmap;
        e.offset = c.offset;
        e.byteSize = c.byteSize;
        if (const Check readable = detail::checkHeaders(c, limits); !readable)
            e.problem = readable.failure;
        entries.push_back(e);
    }
    return IconDirectory(*kind, std::move(entries));
}

DecodeResult decodeEntry(std::span<const std::uint8_t> bytes, std::uint32_t index,
                         const DecodeOptions& options) {
    if (detail::sniffIcns(bytes)) return detail::decodeIcnsEntry(bytes, index, options);
    const auto kind = detail::iconKind(bytes);
    if (!kind) return fail(Failure::NotAPicture);
    const auto candidates = detail::readDirectory(bytes);
    if (!candidates) return candidates.failed();
    if (index >= candidates->size())
        return fail(Failure::Corrupt,
                    detailf("no image %u in a directory of %zu", static_cast<unsigned>(index) + 1,
                            candidates->size()));
    return detail::decodeCandidate((*candidates)[index], options, *kind);
}

}  // namespace

IconDirectory listIconEntries(std::span<const std::uint8_t> bytes) {
    return detail::runGuarded([&] { return listEntries(bytes); });
}

DecodeResult decodeIconEntry(std::span<const std::uint8_t> bytes, std::uint32_t index,
                             const DecodeOptions& options) {
    return detail::runGuarded([&] { return decodeEntry(bytes, index, options); });
}

std::vector<std::uint32_t> entriesForSide(const std::vector<IconEntry>& entries,
                                          std::uint32_t side) {
    std::vector<const IconEntry*> large, small;
    for (const IconEntry& e : entries) {
        if (e.problem) continue;
        (std::min(e.width, e.height) >= side ? large : small).push_back(&e);
    }
    const auto area = [](const IconEntry* e) { return e->width * e->height; };
    std::stable_sort(large.begin(), large.end(), [&](const IconEntry* a, const IconEntry* b) {
        if (area(a) != area(b)) return area(a) < area(b);
        return a->bitCount > b->bitCount;
    });
    std::stable_sort(small.begin(), small.end(), [&](const IconEntry* a, const IconEntry* b) {
        if (area(a) != area(b)) return area(a) > area(b);
        return a->bitCount > b->bitCount;
    });
    std::vector<std::uint32_t> order;
    for (const IconEntry* e : large) order.push_back(e->index);
    for (const IconEntry* e : small) order.push_back(e->index);
    return order;
}

}  // namespace icogen::picture
