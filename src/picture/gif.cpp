// GIF through giflib, read from memory record by record: only the first image is decoded, and
// nothing after it is read. The image is placed on its logical screen; the part of the screen
// it does not cover is transparent, as is its transparent colour (from the Graphics Control
// Extension before it). An index beyond the colour table shows as opaque black.
//
// The rows of a plain image stream into the reducer. An interlaced image delivers its rows in
// four passes; they are added straight into the reduced output (ScatterReducer), so neither
// way holds a full-size buffer of a large picture.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/gif_lzw.h"
#include "picture/png_scatter.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {
namespace {

// giflib reads the file through this: the bytes asked for, or as many as are left.
int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<ByteReader*>(gif->UserData);
    if (length <= 0) return 0;
    const auto got = in->upTo(static_cast<std::uint64_t>(length));
    if (!got.empty()) std::memcpy(out, got.data(), got.size());
    return static_cast<int>(got.size());
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib's own words for its error code, lower-cased to follow a reason: "image EOF detected
// before image complete".
Failed giflibFailure(int error) {
    const char* text = GifErrorString(error);
    std::string detail = text ? text : "giflib failed";
    if (!detail.empty() && detail[0] >= 'A' && detail[0] <= 'Z') detail[0] += 'a' - 'A';
    return fail(Failure::Corrupt, Detail(std::move(detail)));
}

constexpr int kGraphicsControl = 0xF9;
constexpr std::uint32_t kTransparent = 0;

// The transparent colour index a Graphics Control Extension names, or -1.
int transparentIndexOf(const GifByteType* ext) {
    if (!ext) return -1;
    // ext[0] is the block length; then packed flags, delay (2 bytes), transparent index.
    ByteReader r(std::span<const std::uint8_t>(ext + 1, ext[0]));
    const std::uint8_t flags = r.u8();
    r.skip(2);
    const std::uint8_t index = r.u8();
    if (!r.ok()) return -1;
    return (flags & 0x01) ? index : -1;
}

// Image data with an LZW code size giflib does not take (9 to 11): where it starts, and the size.
struct WideCodes {
    std::uint64_t start = 0;
    int codeSize = 0;
};

// What comes before the first image's data.
struct FirstImage {
    int transparentIndex = -1;  // of the last Graphics Control Extension before it
    // When giflib stops at a code size above 8 (it has then read the descriptor and the byte
    // after), where the data is.
    std::optional<WideCodes> wide;
};

// Reads records up to the first image descriptor, through `input`.
Result<FirstImage> readUpToFirstImage(GifFileType* gif, const ByteReader& input) {
    FirstImage first;
    // Every call consumes input or fails, so the loop ends with the data.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return giflibFailure(gif->Error);
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                const std::uint64_t descriptor = input.offset();  // just after the ','
                if (DGifGetImageDesc(gif) != GIF_ERROR) return first;
                // Left, top, width, height, flags, then the local colour table if any. Having
                // read exactly up to and including the code size, giflib stopped at that byte.
                const auto flags = readU8(input.bytes(), descriptor + 8);
                if (!flags) return giflibFailure(gif->Error);
                const std::uint64_t table =
                    (*flags & 0x80) ? std::uint64_t{3} << ((*flags & 7) + 1) : 0;
                const std::uint64_t codeSizeAt = descriptor + 9 + table;
                const auto codeSize = readU8(input.bytes(), codeSizeAt);
                if (!codeSize || input.offset() != codeSizeAt + 1) return giflibFailure(gif->Error);
                if (*codeSize < 9 || *codeSize > 11)
                    return fail(Failure::Corrupt,
                                detailf("LZW minimum code size %u", unsigned{*codeSize}));
                first.wide = WideCodes{codeSizeAt + 1, *codeSize};
                return first;
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                    return giflibFailure(gif->Error);
                if (code == kGraphicsControl) first.transparentIndex = transparentIndexOf(ext);
                while (ext) {
                    if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                        return giflibFailure(gif->Error);
                }
                break;
            }
            default:
                // The trailer (no image at all) or garbage.
                return fail(Failure::Corrupt, type == TERMINATE_RECORD_TYPE
                                                  ? "no image before the trailer"
                                                  : "a record of an undefined type");
        }
    }
}

}  // namespace

DecodeResult decodeGif(Bytes bytes, const DecodeOptions& options) {
    ByteReader input(bytes);
    int error = 0;
    GifHandle gif(DGifOpen(&input, readFromMemory, &error));
    if (!gif) return giflibFailure(error);

    const std::uint32_t screenW = static_cast<std::uint32_t>(std::max(0, gif->SWidth));
    const std::uint32_t screenH = static_cast<std::uint32_t>(std::max(0, gif->SHeight));
    if (const Check size = checkSize(screenW, screenH, options.limits); !size) return size.failed();

    const Result<FirstImage> first = readUpToFirstImage(gif.get(), input);
    if (!first) return first.failed();
    const int transparentIndex = first->transparentIndex;
    const std::optional<WideCodes>& wide = first->wide;

    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0)
        return fail(Failure::Corrupt, detailf("image at %d,%d", frame.Left, frame.Top));
    const auto left = static_cast<std::uint32_t>(frame.Left);
    const auto top = static_cast<std::uint32_t>(frame.Top);
    const auto frameW = static_cast<std::uint32_t>(std::max(0, frame.Width));
    const auto frameH = static_cast<std::uint32_t>(std::max(0, frame.Height));
    // The whole frame is decoded even where it lies off the screen.
    if (const Check size = checkSize(frameW, frameH, options.limits); !size) return size.failed();

    std::array<std::uint32_t, 256> palette;
    palette.fill(0xFF000000u);
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (map && map->Colors) {
        const int count = std::clamp(map->ColorCount, 0, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType& c = map->Colors[i];
            palette[static_cast<std::size_t>(i)] =
                0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    if (transparentIndex >= 0) palette[static_cast<std::size_t>(transparentIndex)] = kTransparent;

    // The columns and rows of the frame that land on the screen.
    const std::uint32_t visibleW = left < screenW ? std::min(frameW, screenW - left) : 0;
    const std::uint32_t visibleH = top < screenH ? std::min(frameH, screenH - top) : 0;

    std::vector<GifPixelType> line;
    std::vector<std::uint16_t> wideLine;
    std::optional<GifLzwReader> lzw;
    if (wide) {
        wideLine.resize(frameW);
        lzw.emplace(tailOf(bytes, wide->start), wide->codeSize);
    } else {
        line.resize(frameW);
    }
    std::vector<std::uint32_t> argb(screenW, kTransparent);
    std::uint32_t rowsRead = 0;
    bool cutShort = false;
    auto readLine = [&]() {
        const bool ok =
            lzw ? lzw->readLine(wideLine.data(), frameW)
                : DGifGetLine(gif.get(), line.data(), static_cast<int>(frameW)) != GIF_ERROR;
        if (!ok) {
            cutShort = true;
            return false;
        }
        ++rowsRead;
        return true;
    };
    // Frame line -> screen pixels [left, left + visibleW) of `argb`.
    auto colour = [&](std::uint32_t* out) {
        if (lzw) {
            for (std::uint32_t x = 0; x < visibleW; ++x)
                out[x] = wideLine[x] < 256 ? palette[wideLine[x]] : 0xFF000000u;
        } else {
            for (std::uint32_t x = 0; x < visibleW; ++x) out[x] = palette[line[x]];
        }
    };

    std::uint32_t pw = 0, ph = 0;
    std::vector<std::uint32_t> pixels;
    const bool reduced = RowReducer::factorFor(screenW, screenH, options.sizeHint) > 1;
    if (frame.Interlace || !reduced) {
        ScatterReducer out(screenW, screenH, options.sizeHint);
        if (frame.Interlace) {
            static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
            static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
            std::uint32_t visibleDone = 0;
            for (int pass = 0; pass < 4 && visibleDone < visibleH && !cutShort; ++pass) {
                for (std::uint32_t fy = kStart[pass]; fy < frameH; fy += kStep[pass]) {
                    if (visibleDone == visibleH || !readLine()) break;
                    if (fy >= visibleH) continue;
                    colour(argb.data());
                    out.addRow(top + fy, left, 1, argb.data(), visibleW);
                    ++visibleDone;
                }
            }
        } else {
            for (std::uint32_t fy = 0; fy < visibleH && readLine(); ++fy) {
                colour(argb.data());
                out.addRow(top + fy, left, 1, argb.data(), visibleW);
            }
        }
        pw = out.outWidth();
        ph = out.outHeight();
        pixels = out.finish();
    } else {
        RowReducer out(screenW, screenH, options.sizeHint);
        const std::vector<std::uint32_t> clear(screenW, kTransparent);
        // Only the bands of output rows that the frame touches are pushed; finish() makes
        // the others transparent, as clear rows would. A small frame on a huge screen, or a
        // frame cut short, then costs its own rows rather than the whole screen's.
        const std::uint32_t f = out.factor();
        const std::uint32_t firstY = top / f * f;
        const std::uint64_t endY =
            std::min<std::uint64_t>(screenH, (std::uint64_t{top} + visibleH + f - 1) / f * f);
        for (std::uint32_t y = firstY; visibleH > 0 && y < endY; ++y) {
            if (cutShort && y % f == 0) break;  // the bands below stay transparent
            const std::uint32_t fy = y - top;
            if (y >= top && fy < visibleH && !cutShort && readLine()) {
                colour(argb.data() + left);
                out.pushRow(y, argb.data());
            } else {
                out.pushRow(y, clear.data());
            }
        }
        pw = out.outWidth();
        ph = out.outHeight();
        pixels = out.finish(kTransparent);
    }
    // Cut short: the rows that arrived are kept, the rest stays transparent. A frame wholly
    // off the screen reads no rows and gives a transparent screen.
    if (cutShort && rowsRead == 0)
        return lzw ? fail(Failure::Corrupt, lzw->problem()) : giflibFailure(gif->Error);

    return makePicture(Kind::Gif, screenW, screenH, pw, ph, std::move(pixels), AlphaUse::OverBoard);
}

}  // namespace icogen::picture::detail
