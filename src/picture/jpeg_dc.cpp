#include "picture/jpeg_dc.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "picture/byte_reader.h"

namespace icogen::picture::detail {
namespace {

constexpr std::uint8_t kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDHT = 0xC4, kDQT = 0xDB, kDRI = 0xDD,
                       kTEM = 0x01;

bool isRestart(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

std::uint64_t divUp(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// A DC Huffman table, decoded the canonical way: codes of each length are consecutive.
struct Huffman {
    bool defined = false;
    std::array<std::int32_t, 17> maxCode{};  // per length; -1 when there are none
    std::array<std::int32_t, 17> firstIndex{};
    std::array<std::int32_t, 17> minCode{};
    std::array<std::uint8_t, 256> values{};
};

// Reads the entropy-coded data of one scan, MSB first. 0xFF 0x00 stands for 0xFF; at any other
// marker the data stops and zero bits follow, as libjpeg does.
class BitReader {
  public:
    BitReader(std::span<const std::uint8_t> data, std::uint64_t pos) : in_(data, pos) {}

    int bit() {
        if (count_ == 0) {
            current_ = nextByte();
            count_ = 8;
        }
        --count_;
        return (current_ >> count_) & 1;
    }

    int bits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | bit();
        return v;
    }

    // At a restart: drop the bits left of the current byte and step over the RSTn marker.
    void restart() {
        count_ = 0;
        if (!atMarker_) {
            // Skip whatever lies before the marker.
            while (!in_.atEnd() && !markerAhead(0)) in_.skip(1);
            if (in_.atEnd()) {
                ranOut_ = true;
                return;
            }
            atMarker_ = true;
        }
        std::uint64_t p = 0;
        while (in_.peek(p + 1) == 0xFF) ++p;  // fill bytes
        if (const auto marker = in_.peek(p + 1); marker && isRestart(*marker)) {
            in_.skip(p + 2);
            atMarker_ = false;
        }
    }

    bool ranOut() const { return ranOut_; }
    // The data stopped at a marker that is not the restart marker due here.
    bool atMarker() const { return atMarker_; }

    // Where the next marker after this scan's data starts (or the end of the data).
    std::uint64_t nextMarker() const {
        const auto data = in_.bytes();
        for (std::uint64_t p = in_.offset();; ++p) {
            // 0xFF is rare in entropy-coded data: find the next one, then look at what follows.
            p = static_cast<std::uint64_t>(
                std::find(data.begin() + static_cast<std::ptrdiff_t>(p), data.end(), 0xFF) -
                data.begin());
            const auto next = readU8(data, p + 1);
            if (!next) return data.size();
            if (*next != 0x00 && *next != 0xFF && !isRestart(*next)) return p;
        }
    }

  private:
    // A marker (0xFF then neither 0x00 nor 0xFF) p bytes ahead.
    bool markerAhead(std::uint64_t p) const {
        if (in_.peek(p) != 0xFF) return false;
        const auto next = in_.peek(p + 1);
        return next && *next != 0x00 && *next != 0xFF;
    }

    std::uint8_t nextByte() {
        if (atMarker_) return 0;
        const auto b = in_.peek();
        if (!b) {
            ranOut_ = true;
            return 0;
        }
        if (*b != 0xFF) {
            in_.skip(1);
            return *b;
        }
        const auto next = in_.peek(1);
        if (!next) {
            ranOut_ = true;
            return 0;
        }
        if (*next == 0x00) {
            in_.skip(2);
            return 0xFF;
        }
        atMarker_ = true;
        return 0;
    }

    ByteReader in_;
    std::uint8_t current_ = 0;
    int count_ = 0;
    bool atMarker_ = false;
    bool ranOut_ = false;
};

// Returns the symbol, or 0 for a code that is in no table (libjpeg warns and does the same).
int decodeSymbol(BitReader& in, const Huffman& t) {
    std::int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        code = code << 1 | in.bit();
        if (code <= t.maxCode[length])
            return t
                .values[static_cast<std::size_t>(t.firstIndex[length] + code - t.minCode[length])];
    }
    return 0;
}

struct Plane {
    std::uint32_t width = 0, height = 0;  // in blocks, padded to whole MCUs
    std::vector<std::int16_t> dc;
    int quant = 0;  // the DC quantizer, fixed when the component is first scanned
    bool latched = false;
};

// libjpeg's 1x1 inverse DCT: an eighth of the dequantized DC, centred, through its
// range-limit table (which wraps values far out of range the same way).
std::uint8_t sampleOf(std::int16_t dc, int quant) {
    const std::int64_t v = (std::int64_t{dc} * quant + 4) >> 3;
    const auto i = static_cast<int>(v & 1023);
    if (i < 128) return static_cast<std::uint8_t>(i + 128);
    if (i < 512) return 255;
    if (i < 896) return 0;
    return static_cast<std::uint8_t>(i - 896);
}

std::uint8_t clamp255(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// libjpeg's YCbCr tables (16-bit fixed point).
struct YccTables {
    std::array<int, 256> crR{}, cbB{};
    std::array<std::int32_t, 256> crG{}, cbG{};
    YccTables() {
        constexpr std::int32_t half = 1 << 15;
        auto fix = [](double x) { return static_cast<std::int32_t>(x * (1 << 16) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const std::int32_t x = i - 128;
            crR[i] = static_cast<int>((fix(1.40200) * x + half) >> 16);
            cbB[i] = static_cast<int>((fix(1.77200) * x + half) >> 16);
            crG[i] = -fix(0.71414) * x;
            cbG[i] = -fix(0.34414) * x + half;
        }
    }
};

class DcDecoder {
  public:
    DcDecoder(std::span<const std::uint8_t> file, const DcFrame& frame, int maxScans)
        : file_(file), frame_(frame), maxScans_(maxScans) {
        for (const DcComponent& c : frame.components) {
            hMax_ = std::max(hMax_, c.h);
            vMax_ = std::max(vMax_, c.v);
        }
        mcusPerRow_ = divUp(frame.width, 8ull * hMax_);
        mcuRows_ = divUp(frame.height, 8ull * vMax_);
        planes_.resize(frame.components.size());
        for (std::size_t i = 0; i < planes_.size(); ++i) {
            Plane& p = planes_[i];
            p.width = static_cast<std::uint32_t>(mcusPerRow_ * frame.components[i].h);
            p.height = static_cast<std::uint32_t>(mcuRows_ * frame.components[i].v);
            p.dc.assign(std::size_t{p.width} * p.height, 0);
        }
    }

    Check run(const DcRowSink& sink) {
        if (!startsWith(file_, {0xFF, kSOI})) return fail(Failure::Corrupt);
        // Markers and segment lengths are big-endian.
        ByteReader in(file_, 2, std::endian::big);
        // Every pass moves forward, so the loop ends with the data.
        while (!ranOut_) {
            while (in.peek().value_or(0xFF) != 0xFF) in.skip(1);  // stray bytes
            while (in.peek(1) == 0xFF) in.skip(1);                // fill bytes
            if (!in.has(2)) {
                ranOut_ = true;
                break;
            }
            in.skip(1);
            const std::uint8_t marker = in.u8();
            if (marker == kEOI) break;
            if (marker == kSOI || marker == kTEM || marker == 0x00 || isRestart(marker)) continue;
            if (!in.has(2)) {
                ranOut_ = true;
                break;
            }
            const std::uint16_t length = in.u16();  // counting its own two bytes
            if (length < 2) return fail(Failure::Corrupt);
            if (!in.has(length - 2u)) {
                ranOut_ = true;
                break;
            }
            const auto segment = in.span(length - 2u);
            Check read;
            switch (marker) {
                case kDHT:
                    read = readHuffman(segment);
                    break;
                case kDQT:
                    read = readQuant(segment);
                    break;
                case kDRI:
                    if (segment.size() != 2) return fail(Failure::Corrupt);
                    restartInterval_ = *readU16(segment, 0, std::endian::big);
                    break;
                case kSOS: {
                    std::uint64_t pos = in.offset();
                    read = readScan(segment, pos);
                    in.seek(pos);
                    break;
                }
                default:
                    break;  // APPn, COM, the frame header (already read) and the like
            }
            if (!read) return read;
        }
        // Without one whole row of blocks from a DC scan there is nothing to show.
        if (!rowArrived_) return fail(Failure::Corrupt);
        emitRows(sink);
        return {};
    }

  private:
    // A DHT segment: tables of class (0 DC, 1 AC) and id, each with the count of codes of
    // every length from 1 to 16, then the symbols.
    Check readHuffman(std::span<const std::uint8_t> s) {
        ByteReader r(s);
        while (!r.atEnd()) {
            if (!r.has(17)) return fail(Failure::Corrupt);
            const std::uint8_t classAndId = r.u8();
            const int tableClass = classAndId >> 4, id = classAndId & 0x0F;
            if (tableClass > 1 || id > 3) return fail(Failure::Corrupt);
            const auto counts = r.span(16);
            int total = 0;
            for (const std::uint8_t n : counts) total += n;
            if (total > 256 || !r.has(static_cast<std::uint64_t>(total)))
                return fail(Failure::Corrupt);
            const auto symbols = r.span(static_cast<std::uint64_t>(total));
            if (tableClass != 0) continue;
            Huffman& t = dcTables_[static_cast<std::size_t>(id)];
            t = Huffman{};
            std::int32_t code = 0, index = 0;
            for (int length = 1; length <= 16; ++length) {
                const int n = counts[static_cast<std::size_t>(length - 1)];
                t.firstIndex[length] = index;
                t.minCode[length] = code;
                code += n;
                index += n;
                t.maxCode[length] = n ? code - 1 : -1;
                if (code > (1 << length)) return fail(Failure::Corrupt);  // codes overflow
                code <<= 1;
            }
            for (std::size_t i = 0; i < symbols.size(); ++i) {
                const std::uint8_t v = symbols[i];
                if (v > 15) return fail(Failure::Corrupt);  // no DC difference is that long
                t.values[i] = v;
            }
            t.defined = true;
        }
        return {};
    }

    // A DQT segment: tables of precision (0 for 8-bit values, 1 for 16-bit) and id, each of 64
    // values.
    Check readQuant(std::span<const std::uint8_t> s) {
        ByteReader r(s, 0, std::endian::big);
        while (!r.atEnd()) {
            const std::uint8_t precisionAndId = r.u8();
            const int precision = precisionAndId >> 4, id = precisionAndId & 0x0F;
            if (precision > 1 || id > 3) return fail(Failure::Corrupt);
            const std::uint64_t size = precision ? 128 : 64;
            if (!r.has(size)) return fail(Failure::Corrupt);
            // Only the first value, the DC quantizer, matters here.
            quant_[static_cast<std::size_t>(id)] = precision ? r.u16() : r.u8();
            r.skip(size - (precision ? 2 : 1));
            quantDefined_[static_cast<std::size_t>(id)] = true;
        }
        return {};
    }

    // The scan header is `s`; its entropy-coded data starts at `pos`, which is moved past it.
    Check readScan(std::span<const std::uint8_t> s, std::uint64_t& pos) {
        if (++scans_ > maxScans_) return fail(Failure::Corrupt);
        // The component count, a selector and table pair for each, then the spectral
        // selection start and end, and the successive approximation bits high and low.
        ByteReader r(s);
        const std::size_t count = r.u8();
        if (!r.ok() || count < 1 || count > 4 || s.size() != 4 + 2 * count)
            return fail(Failure::Corrupt);
        std::array<std::size_t, 4> comps{};
        std::array<int, 4> tables{};
        int blocksPerMcu = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int id = r.u8();
            const auto it = std::find_if(frame_.components.begin(), frame_.components.end(),
                                         [&](const DcComponent& c) { return c.id == id; });
            if (it == frame_.components.end()) return fail(Failure::Corrupt);
            comps[i] = static_cast<std::size_t>(it - frame_.components.begin());
            for (std::size_t j = 0; j < i; ++j)
                if (comps[j] == comps[i]) return fail(Failure::Corrupt);
            tables[i] = r.u8() >> 4;
            blocksPerMcu += it->h * it->v;
        }
        if (count > 1 && blocksPerMcu > 10) return fail(Failure::Corrupt);
        const int ss = r.u8(), se = r.u8();
        const std::uint8_t approximation = r.u8();
        const int ah = approximation >> 4, al = approximation & 0x0F;

        // Each component's quantizer is fixed by its first scan, as libjpeg does.
        for (std::size_t i = 0; i < count; ++i) {
            Plane& p = planes_[comps[i]];
            if (p.latched) continue;
            const auto table = static_cast<std::size_t>(frame_.components[comps[i]].quantTable);
            if (table > 3 || !quantDefined_[table]) return fail(Failure::Corrupt);
            p.quant = quant_[table];
            p.latched = true;
        }

        BitReader in(file_, pos);
        if (ss != 0) {
            // An AC scan: not needed at this size. It has one component.
            if (count != 1 || se < ss || se > 63 || (ah != 0 && al != ah - 1) || al > 13)
                return fail(Failure::Corrupt);
            pos = in.nextMarker();
            if (pos >= file_.size()) ranOut_ = true;
            return {};
        }
        if (se != 0 || (ah != 0 && al != ah - 1) || al > 13) return fail(Failure::Corrupt);
        if (ah == 0)
            for (std::size_t i = 0; i < count; ++i)
                if (tables[i] > 3 || !dcTables_[static_cast<std::size_t>(tables[i])].defined)
                    return fail(Failure::Corrupt);

        std::uint64_t perRow, rows;
        if (count > 1) {
            perRow = mcusPerRow_;
            rows = mcuRows_;
        } else {
            // A scan of one component goes block by block over that component alone.
            const DcComponent& c = frame_.components[comps[0]];
            perRow = divUp(std::uint64_t{frame_.width} * c.h, 8ull * hMax_);
            rows = divUp(std::uint64_t{frame_.height} * c.v, 8ull * vMax_);
        }
        std::array<std::int32_t, 4> pred{};
        std::uint32_t toRestart = restartInterval_;
        // Once the data stops at a marker early, the blocks up to the next restart keep what
        // they have (as with libjpeg); without restarts the scan is over.
        bool skipping = false;
        for (std::uint64_t my = 0; my < rows; ++my) {
            bool wholeRow = true;
            for (std::uint64_t mx = 0; mx < perRow; ++mx) {
                if (restartInterval_) {
                    if (toRestart == 0) {
                        in.restart();
                        pred = {};
                        toRestart = restartInterval_;
                        skipping = in.atMarker();
                    }
                    --toRestart;
                }
                if (skipping) {
                    if (!restartInterval_) {
                        pos = in.nextMarker();
                        return {};
                    }
                    wholeRow = false;
                    continue;
                }
                for (std::size_t i = 0; i < count; ++i) {
                    const DcComponent& c = frame_.components[comps[i]];
                    Plane& p = planes_[comps[i]];
                    const int bw = count > 1 ? c.h : 1, bh = count > 1 ? c.v : 1;
                    for (int by = 0; by < bh; ++by) {
                        for (int bx = 0; bx < bw; ++bx) {
                            const std::size_t index = (my * bh + by) * p.width + mx * bw + bx;
                            if (ah == 0) {
                                const int size = decodeSymbol(
                                    in, dcTables_[static_cast<std::size_t>(tables[i])]);
                                std::int32_t diff = 0;
                                if (size) {
                                    diff = in.bits(size);
                                    if (diff < (1 << (size - 1))) diff -= (1 << size) - 1;
                                }
                                if ((pred[i] >= 0 && diff > INT_MAX - pred[i]) ||
                                    (pred[i] < 0 && diff < INT_MIN - pred[i]))
                                    return fail(Failure::Corrupt);
                                pred[i] += diff;
                                p.dc[index] = static_cast<std::int16_t>(
                                    static_cast<std::uint32_t>(pred[i]) << al);
                            } else if (in.bit()) {
                                p.dc[index] = static_cast<std::int16_t>(p.dc[index] | (1 << al));
                            }
                        }
                    }
                }
                if (in.ranOut()) {
                    // The rest keeps what earlier scans gave it.
                    ranOut_ = true;
                    return {};
                }
                if (in.atMarker()) {
                    skipping = true;
                    wholeRow = false;
                }
            }
            if (wholeRow) rowArrived_ = true;
        }
        pos = in.nextMarker();
        return {};
    }

    void emitRows(const DcRowSink& sink) const {
        static const YccTables ycc;
        const std::uint32_t outW = static_cast<std::uint32_t>(divUp(frame_.width, 8));
        const std::uint32_t outH = static_cast<std::uint32_t>(divUp(frame_.height, 8));
        const std::size_t n = planes_.size();
        // Per component, the samples of the current row of blocks, one a block column.
        std::vector<std::vector<std::uint8_t>> samples(n);
        for (std::size_t i = 0; i < n; ++i) samples[i].resize(planes_[i].width);
        std::array<std::uint8_t, 3> v{};
        for (std::uint32_t oy = 0; oy < outH; ++oy) {
            for (std::size_t i = 0; i < n; ++i) {
                const Plane& p = planes_[i];
                const std::size_t blockRow = std::size_t{oy} * frame_.components[i].v / vMax_;
                for (std::uint32_t bx = 0; bx < p.width; ++bx)
                    samples[i][bx] =
                        p.latched ? sampleOf(p.dc[blockRow * p.width + bx], p.quant) : 128;
            }
            std::uint8_t* row = sink.rowBuffer(oy);
            for (std::uint32_t ox = 0; ox < outW; ++ox) {
                for (std::size_t i = 0; i < n; ++i)
                    v[i] = samples[i][std::size_t{ox} * frame_.components[i].h / hMax_];
                std::uint8_t r = 0, g = 0, b = 0;
                switch (frame_.colour) {
                    case DcColour::Grey:
                        r = g = b = v[0];
                        break;
                    case DcColour::Rgb:
                        r = v[0];
                        g = v[1];
                        b = v[2];
                        break;
                    case DcColour::YCbCr:
                        r = clamp255(v[0] + ycc.crR[v[2]]);
                        g = clamp255(v[0] +
                                     static_cast<int>((ycc.cbG[v[1]] + ycc.crG[v[2]]) >> 16));
                        b = clamp255(v[0] + ycc.cbB[v[1]]);
                        break;
                }
                const std::uint32_t argb =
                    0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
                std::memcpy(row + std::size_t{ox} * 4, &argb, 4);
            }
            sink.rowDone(oy);
        }
    }

    std::span<const std::uint8_t> file_;
    const DcFrame& frame_;
    int maxScans_;
    int hMax_ = 1, vMax_ = 1;
    std::uint64_t mcusPerRow_ = 0, mcuRows_ = 0;
    std::vector<Plane> planes_;
    std::array<Huffman, 4> dcTables_{};
    std::array<int, 4> quant_{};
    std::array<bool, 4> quantDefined_{};
    std::uint32_t restartInterval_ = 0;
    int scans_ = 0;
    bool ranOut_ = false;
    bool rowArrived_ = false;
};

}  // namespace

bool dcDecodable(const DcFrame& frame) {
    const std::size_t n = frame.components.size();
    if (n != 1 && n != 3) return false;
    if ((frame.colour == DcColour::Grey) != (n == 1)) return false;
    int hMax = 1, vMax = 1;
    for (const DcComponent& c : frame.components) {
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // Whole-number ratios only: each output pixel then takes one block of every component.
    for (const DcComponent& c : frame.components)
        if (hMax % c.h != 0 || vMax % c.v != 0) return false;
    return frame.width > 0 && frame.height > 0;
}

Check decodeProgressiveDc(std::span<const std::uint8_t> file, const DcFrame& frame, int maxScans,
                          const DcRowSink& sink) {
    if (!dcDecodable(frame)) return fail(Failure::Unsupported);
    DcDecoder decoder(file, frame, maxScans);
    return decoder.run(sink);
}

}  // namespace icogen::picture::detail
