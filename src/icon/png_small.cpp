#include "icon/png_small.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "icon/byte_writer.h"

namespace icogen::icon::detail {
namespace {

enum ColourType : std::uint8_t {
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    Rgba = 6,
};

constexpr std::uint32_t alphaOf(std::uint32_t p) {
    return p >> 24;
}
constexpr bool isGrey(std::uint32_t p) {
    return ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
}

// The distinct colours of an image while there are at most 256 of them, each with its index in
// the order of first appearance: open addressing in a table four times that size.
class ColourTable {
  public:
    static constexpr std::size_t kMaxColours = 256;

    // False when `colour` would be colour number 257 (the table then stays as it was).
    bool add(std::uint32_t colour) {
        std::size_t slot = home(colour);
        while (used_[slot]) {
            if (keys_[slot] == colour) return true;
            slot = (slot + 1) % kSlots;
        }
        if (colours_.size() == kMaxColours) return false;
        used_[slot] = true;
        keys_[slot] = colour;
        values_[slot] = static_cast<std::uint8_t>(colours_.size());
        colours_.push_back(colour);
        return true;
    }

    // The index of a colour that was added.
    std::uint8_t indexOf(std::uint32_t colour) const {
        std::size_t slot = home(colour);
        while (keys_[slot] != colour || !used_[slot]) slot = (slot + 1) % kSlots;
        return values_[slot];
    }

    const std::vector<std::uint32_t>& colours() const { return colours_; }

    // Renumbers the colours in the order given (a permutation of colours()).
    void reorder(const std::vector<std::uint32_t>& order) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::size_t slot = home(order[i]);
            while (keys_[slot] != order[i] || !used_[slot]) slot = (slot + 1) % kSlots;
            values_[slot] = static_cast<std::uint8_t>(i);
        }
        colours_ = order;
    }

  private:
    static constexpr std::size_t kSlots = 4 * kMaxColours;
    static std::size_t home(std::uint32_t colour) {
        return (colour * 2654435761u) >> 22;  // the top 10 bits: 0 .. kSlots - 1
    }

    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> values_{};
    std::array<bool, kSlots> used_{};
    std::vector<std::uint32_t> colours_;
};

// An opaque grey picture with more levels than this is stored as grey rather than as a palette:
// grey rows can be filtered, and came out 17 to 28% smaller on anti-aliased logos and a photo
// drawn over white. Up to 16 levels, a palette of 4 bits an index or fewer is smaller still.
constexpr std::size_t kMaxGreyPalette = 16;

// Up to this many pixels (256 x 256), a picture that fits a palette is also written without one,
// and the smaller file kept. The palette itself takes up to 4 bytes a colour, and grey with alpha
// can be filtered: on logos, the file without a palette was the smaller one in most sizes from
// 16 to 256 pixels (up to 47% smaller at 16, 2 to 4% at 192 and 256), the palette one at 512
// and 1024 (9 to 22% smaller).
constexpr std::uint64_t kTryBothPixels = 256 * 256;

// What the pixels allow: no alpha, no colour, a palette.
struct Analysis {
    bool opaque = true;
    bool grey = true;
    bool fewColours = true;  // at most 256 distinct pixel values, all in `table`
    ColourTable table;
};

void analyse(std::span<const std::uint32_t> pixels, Analysis& a) {
    std::uint32_t previous = ~pixels[0];
    for (const std::uint32_t p : pixels) {
        a.opaque = a.opaque && alphaOf(p) == 0xFF;
        a.grey = a.grey && isGrey(p);
        if (a.fewColours && p != previous) {
            a.fewColours = a.table.add(p);
            previous = p;
        }
        if (!a.opaque && !a.grey && !a.fewColours) return;  // nothing more to learn
    }
}

// The image as PNG stores it, before filtering: rows of `stride` bytes, `channels` bytes a pixel
// (or one byte holding several palette indices when `bitDepth` is below 8).
struct Layout {
    ColourType type = Rgba;
    std::uint8_t bitDepth = 8;
    std::size_t channels = 4;
    std::size_t stride = 0;
    ByteBuffer palette;       // PLTE: RGB triples
    ByteBuffer transparency;  // tRNS: the alpha of the first palette entries
};

// Translucent colours first, so that tRNS stops at the last of them; then the opaque ones, each
// group in the order the colours first appear.
void choosePalette(Analysis& a, Layout& layout) {
    std::vector<std::uint32_t> order = a.table.colours();
    std::stable_partition(order.begin(), order.end(),
                          [](std::uint32_t p) { return alphaOf(p) != 0xFF; });
    a.table.reorder(order);
    for (const std::uint32_t p : order) {
        layout.palette.push_back(static_cast<std::uint8_t>(p >> 16));
        layout.palette.push_back(static_cast<std::uint8_t>(p >> 8));
        layout.palette.push_back(static_cast<std::uint8_t>(p));
        if (alphaOf(p) != 0xFF) layout.transparency.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    const std::size_t n = order.size();
    layout.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
}

// The unfiltered rows, one after the other.
ByteBuffer packRows(std::uint32_t width, std::uint32_t height,
                    std::span<const std::uint32_t> pixels, const Layout& layout,
                    const ColourTable& table) {
    ByteBuffer rows(layout.stride * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels.data() + std::size_t{y} * width;
        std::uint8_t* out = rows.data() + layout.stride * y;
        switch (layout.type) {
            case Palette: {
                const unsigned bits = layout.bitDepth;
                std::uint32_t last = in[0];
                unsigned index = table.indexOf(last);
                for (std::uint32_t x = 0; x < width; ++x) {
                    if (in[x] != last) {  // runs of one colour are looked up once
                        last = in[x];
                        index = table.indexOf(last);
                    }
                    const std::size_t bit = std::size_t{x} * bits;
                    // The leftmost pixel in the highest bits of its byte.
                    out[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
                }
                break;
            }
            case Grey:
                for (std::uint32_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(in[x]);
                break;
            case GreyAlpha:
                for (std::uint32_t x = 0; x < width; ++x) {
                    out[2 * x] = static_cast<std::uint8_t>(in[x]);
                    out[2 * x + 1] = static_cast<std::uint8_t>(in[x] >> 24);
                }
                break;
            case Rgb:
                for (std::uint32_t x = 0; x < width; ++x)
                    storeBytes<3>(out + 3 * x, in[x], std::endian::big);
                break;
            case Rgba:
                for (std::uint32_t x = 0; x < width; ++x) {
                    storeBytes<3>(out + 4 * x, in[x], std::endian::big);
                    out[4 * x + 3] = static_cast<std::uint8_t>(in[x] >> 24);
                }
                break;
        }
    }
    return rows;
}

// PNG's five row filters: each byte minus a prediction from the byte `bpp` to the left (a), the
// byte above (b) and the one above that left one (c).
enum Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// `above` is the row above (a row of zeros above the first one); `bpp` the bytes a pixel.
void filterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* above,
               std::size_t length, std::size_t bpp, std::uint8_t* out) {
    // The first pixel has nothing to its left: a and c count as 0 there.
    const std::size_t lead = std::min(bpp, length);
    const auto put = [out](std::size_t i, int value) { out[i] = static_cast<std::uint8_t>(value); };
    switch (filter) {
        case None:
            std::copy(row, row + length, out);
            return;
        case Sub:
            std::copy(row, row + lead, out);
            for (std::size_t i = lead; i < length; ++i) put(i, row[i] - row[i - bpp]);
            return;
        case Up:
            for (std::size_t i = 0; i < length; ++i) put(i, row[i] - above[i]);
            return;
        case Average:
            for (std::size_t i = 0; i < lead; ++i) put(i, row[i] - (above[i] >> 1));
            for (std::size_t i = lead; i < length; ++i)
                put(i, row[i] - ((row[i - bpp] + above[i]) >> 1));
            return;
        case Paeth:
            for (std::size_t i = 0; i < lead; ++i) put(i, row[i] - above[i]);  // paeth(0, b, 0)
            for (std::size_t i = lead; i < length; ++i)
                put(i, row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
            return;
    }
}

// How many bits the bytes of a filtered row would take coded by their own frequencies: the
// smaller, the better the filter suits the row. `cLogC[c]` is c log2 c, for c up to the length.
double entropyOf(const std::uint8_t* bytes, std::size_t length, const std::vector<double>& cLogC) {
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < length; ++i) ++counts[bytes[i]];
    double sum = 0;
    for (const std::uint32_t c : counts) sum += cLogC[c];
    return cLogC[length] - sum;
}

// Each row with its filter byte in front: every row unfiltered, or (`adaptive`) each row with
// whichever of the five filters leaves its bytes the lowest entropy.
ByteBuffer filterRows(const ByteBuffer& rows, std::uint32_t height, const Layout& layout,
                      bool adaptive) {
    const std::size_t stride = layout.stride;
    ByteBuffer out((stride + 1) * height);
    ByteBuffer trial(stride);
    const ByteBuffer zeros(adaptive ? stride : 0, 0);
    std::vector<double> cLogC(adaptive ? stride + 1 : 0, 0.0);
    for (std::size_t c = 1; c < cLogC.size(); ++c)
        cLogC[c] = static_cast<double>(c) * std::log2(static_cast<double>(c));
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + stride * y;
        const std::uint8_t* above = y ? row - stride : zeros.data();
        std::uint8_t* target = out.data() + (stride + 1) * y;
        if (!adaptive) {
            target[0] = None;
            std::copy(row, row + stride, target + 1);
            continue;
        }
        double best = 0;
        for (const Filter f : {None, Sub, Up, Average, Paeth}) {
            filterRow(f, row, above, stride, layout.channels, trial.data());
            const double e = entropyOf(trial.data(), stride, cLogC);
            if (f == None || e < best) {
                best = e;
                target[0] = f;
                std::copy(trial.begin(), trial.end(), target + 1);
            }
        }
    }
    return out;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A zlib stream of `data`; empty when libdeflate cannot allocate its compressor.
ByteBuffer compress(const ByteBuffer& data, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> c(
        libdeflate_alloc_compressor(level));
    if (!c) return {};
    ByteBuffer out(libdeflate_zlib_compress_bound(c.get(), data.size()));
    const std::size_t n =
        libdeflate_zlib_compress(c.get(), data.data(), data.size(), out.data(), out.size());
    out.resize(n);  // 0, never reached, when the bound was too small
    return out;
}

// One chunk: length, type, data, and the CRC of type and data.
void putChunk(ByteBuffer& file, const char (&type)[5], std::span<const std::uint8_t> data) {
    ByteWriter out(file);
    out.u32(static_cast<std::uint32_t>(data.size()), std::endian::big);
    const std::size_t typeAt = file.size();
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(type), 4));
    out.bytes(data);
    const std::uint32_t crc = libdeflate_crc32(0, file.data() + typeAt, file.size() - typeAt);
    out.u32(crc, std::endian::big);
}

// A chunk's data may be up to 2^31 - 1 bytes; longer image data goes into several IDAT chunks.
constexpr std::size_t kMaxChunkData = 0x7FFFFFFF;

ByteBuffer pngFile(std::uint32_t width, std::uint32_t height, const Layout& layout,
                   const ByteBuffer& imageData) {
    ByteBuffer file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};  // the signature
    file.reserve(imageData.size() + layout.palette.size() + layout.transparency.size() + 128);

    ByteBuffer header;
    ByteWriter ihdr(header);
    ihdr.u32(width, std::endian::big);
    ihdr.u32(height, std::endian::big);
    ihdr.u8(layout.bitDepth);
    ihdr.u8(layout.type);
    ihdr.u8(0);  // deflate
    ihdr.u8(0);  // the five row filters
    ihdr.u8(0);  // not interlaced
    putChunk(file, "IHDR", header);
    if (!layout.palette.empty()) putChunk(file, "PLTE", layout.palette);
    if (!layout.transparency.empty()) putChunk(file, "tRNS", layout.transparency);
    const std::span<const std::uint8_t> data(imageData);
    for (std::size_t at = 0; at < data.size(); at += kMaxChunkData)
        putChunk(file, "IDAT", data.subspan(at, std::min(kMaxChunkData, data.size() - at)));
    putChunk(file, "IEND", {});
    return file;
}

// The whole file in one layout (its type, bit depth and palette already set).
ByteBuffer encodeAs(std::uint32_t width, std::uint32_t height,
                    std::span<const std::uint32_t> pixels, Layout& layout,
                    const ColourTable& table) {
    layout.channels = layout.type == Grey || layout.type == Palette ? 1
                      : layout.type == GreyAlpha                    ? 2
                      : layout.type == Rgb                          ? 3
                                                                    : 4;
    layout.stride = (std::size_t{width} * layout.channels * layout.bitDepth + 7) / 8;
    const ByteBuffer rows = packRows(width, height, pixels, layout, table);

    // Palette indices are not quantities: predicting them from their neighbours only scatters
    // runs, so they stay unfiltered. Other rows are filtered both ways and the filtering that
    // compresses better at the trial level is kept.
    ByteBuffer filtered = filterRows(rows, height, layout, false);
    if (layout.type != Palette) {
        ByteBuffer adaptive = filterRows(rows, height, layout, true);
        const ByteBuffer plain = compress(filtered, kPngTrialLevel);
        const ByteBuffer chosen = compress(adaptive, kPngTrialLevel);
        if (plain.empty() || chosen.empty()) return {};
        if (chosen.size() < plain.size()) filtered = std::move(adaptive);
    }
    const ByteBuffer imageData = compress(filtered, kPngFinalLevel);
    if (imageData.empty()) return {};
    return pngFile(width, height, layout, imageData);
}

}  // namespace

ByteBuffer encodeSmallPng(std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint32_t> pixels, bool opaque,
                          bool transparentPalette) {
    // PNG's own limit on either side.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return {};
    try {
        auto analysis = std::make_unique<Analysis>();
        analyse(pixels, *analysis);
        // Opaque pixels never get an alpha channel or a tRNS chunk below: asking for no alpha
        // only refuses pixels that are not opaque.
        if (opaque && !analysis->opaque) return {};
        // Without a palette: the fewest channels that hold every pixel.
        Layout direct;
        if (analysis->grey)
            direct.type = analysis->opaque ? Grey : GreyAlpha;
        else
            direct.type = analysis->opaque ? Rgb : Rgba;
        const bool paletteFits =
            analysis->fewColours && (analysis->opaque || transparentPalette) &&
            !(direct.type == Grey && analysis->table.colours().size() > kMaxGreyPalette);
        if (!paletteFits) return encodeAs(width, height, pixels, direct, analysis->table);

        Layout palette;
        palette.type = Palette;
        choosePalette(*analysis, palette);
        ByteBuffer file = encodeAs(width, height, pixels, palette, analysis->table);
        // In a small image the palette can cost more than it saves: both are tried there.
        if (!file.empty() && std::uint64_t{width} * height <= kTryBothPixels) {
            ByteBuffer other = encodeAs(width, height, pixels, direct, analysis->table);
            if (!other.empty() && other.size() < file.size()) file = std::move(other);
        }
        return file;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace icogen::icon::detail
