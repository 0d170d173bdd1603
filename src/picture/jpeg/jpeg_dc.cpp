#include "picture/jpeg/jpeg_dc.h"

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

// The colour of one output pixel from its samples (one a component), as opaque 0xAARRGGBB.
std::uint32_t argbOf(DcColour colour, const std::array<std::uint8_t, 3>& v, const YccTables& ycc) {
    std::uint8_t r = 0, g = 0, b = 0;
    switch (colour) {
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
            g = clamp255(v[0] + static_cast<int>((ycc.cbG[v[1]] + ycc.crG[v[2]]) >> 16));
            b = clamp255(v[0] + ycc.cbB[v[1]]);
            break;
    }
    return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// Fills a DC table from the count of codes of every length from 1 to 16 and the symbols.
Check buildDcTable(std::span<const std::uint8_t> counts, std::span<const std::uint8_t> symbols,
                   Huffman& t) {
    t = Huffman{};
    std::int32_t code = 0, index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[static_cast<std::size_t>(length - 1)];
        t.firstIndex[length] = index;
        t.minCode[length] = code;
        code += n;
        index += n;
        t.maxCode[length] = n ? code - 1 : -1;
        if (code > (1 << length))
            return fail(Failure::Corrupt, "Huffman table with more codes than its lengths hold");
        code <<= 1;
    }
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::uint8_t v = symbols[i];
        if (v > 15)  // no DC difference is that long
            return fail(Failure::Corrupt, detailf("DC difference of %u bits", unsigned{v}));
        t.values[i] = v;
    }
    t.defined = true;
    return {};
}

// A DC difference: its size in bits, Huffman-coded, then that many bits, the top one clear for
// a negative value.
std::int32_t readDifference(BitReader& in, const Huffman& table) {
    const int size = decodeSymbol(in, table);
    if (!size) return 0;
    std::int32_t diff = in.bits(size);
    if (diff < (1 << (size - 1))) diff -= (1 << size) - 1;
    return diff;
}

// The first pass of a DC scan: the block's value is the one before it in the scan (`pred`) plus
// a difference, shifted up by the successive approximation's low bit `al`. Corrupt when the sum
// leaves 32 bits.
Check readFirstDc(BitReader& in, const Huffman& table, int al, std::int32_t& pred,
                  std::int16_t& dc) {
    const std::int32_t diff = readDifference(in, table);
    if ((pred >= 0 && diff > INT_MAX - pred) || (pred < 0 && diff < INT_MIN - pred))
        return fail(Failure::Corrupt, "DC value out of range");
    pred += diff;
    dc = static_cast<std::int16_t>(static_cast<std::uint32_t>(pred) << al);
    return {};
}

// A refinement pass of a DC scan: one more bit of the block's value, bit `al`.
void refineDc(BitReader& in, int al, std::int16_t& dc) {
    if (in.bit()) dc = static_cast<std::int16_t>(dc | (1 << al));
}

// What a scan header says: the components it holds (indices into the frame's) with their DC
// tables, the spectral selection and the successive approximation bits.
struct ScanHeader {
    std::size_t count = 0;
    std::array<std::size_t, 4> components{};
    std::array<int, 4> dcTables{};
    int ss = 0, se = 0;  // spectral selection start and end
    int ah = 0, al = 0;  // successive approximation bits, high and low
};

// Where the next segment search ended.
enum class Next : std::uint8_t { Segment, Standalone, End, DataEnded, Corrupt };

// A marker and the segment it heads.
struct Segment {
    std::uint8_t marker = 0;
    std::span<const std::uint8_t> body;
};

bool standalone(std::uint8_t marker) {
    return marker == kSOI || marker == kTEM || marker == 0x00 || isRestart(marker);
}

// Steps over stray and fill bytes to the next marker and reads the segment it heads, if any.
Next nextSegment(ByteReader& in, Segment& segment) {
    while (in.peek().value_or(0xFF) != 0xFF) in.skip(1);  // stray bytes
    while (in.peek(1) == 0xFF) in.skip(1);                // fill bytes
    if (!in.has(2)) return Next::DataEnded;
    in.skip(1);
    segment.marker = in.u8();
    if (segment.marker == kEOI) return Next::End;
    if (standalone(segment.marker)) return Next::Standalone;
    if (!in.has(2)) return Next::DataEnded;
    const std::uint16_t length = in.u16();  // counting its own two bytes
    if (length < 2) return Next::Corrupt;
    if (!in.has(length - 2u)) return Next::DataEnded;
    segment.body = in.span(length - 2u);
    return Next::Segment;
}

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
        if (!startsWith(file_, {0xFF, kSOI})) return fail(Failure::Corrupt, "no start of image");
        if (const Check read = readSegments(); !read) return read;
        // Without one whole row of blocks from a DC scan there is nothing to show.
        if (!rowArrived_)
            return fail(Failure::Corrupt, ranOut_ ? "premature end of data before a row of blocks"
                                                  : "no whole row of blocks in any DC scan");
        emitRows(sink);
        return {};
    }

  private:
    // Reads segment after segment up to the end of the picture or of the data. Every pass moves
    // forward, so the loop ends with the data.
    Check readSegments() {
        // Markers and segment lengths are big-endian.
        ByteReader in(file_, 2, std::endian::big);
        while (!ranOut_) {
            Segment segment;
            switch (nextSegment(in, segment)) {
                case Next::Segment:
                    break;
                case Next::Standalone:
                    continue;
                case Next::End:
                    return {};
                case Next::DataEnded:
                    ranOut_ = true;
                    return {};
                case Next::Corrupt:
                    return fail(Failure::Corrupt, "damaged marker or segment length");
            }
            if (const Check read = readSegment(segment, in); !read) return read;
        }
        return {};
    }

    // One segment; a scan's entropy-coded data follows its header in `in`, and is read too.
    Check readSegment(const Segment& segment, ByteReader& in) {
        switch (segment.marker) {
            case kDHT:
                return readHuffman(segment.body);
            case kDQT:
                return readQuant(segment.body);
            case kDRI:
                if (segment.body.size() != 2)
                    return fail(Failure::Corrupt, "restart interval segment of a wrong length");
                restartInterval_ = *readU16(segment.body, 0, std::endian::big);
                return {};
            case kSOS: {
                std::uint64_t pos = in.offset();
                const Check read = readScan(segment.body, pos);
                in.seek(pos);
                return read;
            }
            default:
                return {};  // APPn, COM, the frame header (already read) and the like
        }
    }

    // A DHT segment: tables of class (0 DC, 1 AC) and id, each with the count of codes of
    // every length from 1 to 16, then the symbols.
    Check readHuffman(std::span<const std::uint8_t> s) {
        ByteReader r(s);
        while (!r.atEnd()) {
            if (!r.has(17)) return fail(Failure::Corrupt, "Huffman table cut short");
            const std::uint8_t classAndId = r.u8();
            const int tableClass = classAndId >> 4, id = classAndId & 0x0F;
            if (tableClass > 1 || id > 3)
                return fail(Failure::Corrupt,
                            detailf("Huffman table of class %d and id %d", tableClass, id));
            const auto counts = r.span(16);
            int total = 0;
            for (const std::uint8_t n : counts) total += n;
            if (total > 256 || !r.has(static_cast<std::uint64_t>(total)))
                return fail(Failure::Corrupt, "Huffman table cut short");
            const auto symbols = r.span(static_cast<std::uint64_t>(total));
            if (tableClass != 0) continue;
            if (const Check built =
                    buildDcTable(counts, symbols, dcTables_[static_cast<std::size_t>(id)]);
                !built)
                return built;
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
            if (precision > 1 || id > 3)
                return fail(Failure::Corrupt,
                            detailf("quantization table of precision %d and id %d", precision, id));
            const std::uint64_t size = precision ? 128 : 64;
            if (!r.has(size)) return fail(Failure::Corrupt, "quantization table cut short");
            // Only the first value, the DC quantizer, matters here.
            quant_[static_cast<std::size_t>(id)] = precision ? r.u16() : r.u8();
            r.skip(size - (precision ? 2 : 1));
            quantDefined_[static_cast<std::size_t>(id)] = true;
        }
        return {};
    }

    // The scan header is `s`; its entropy-coded data starts at `pos`, which is moved past it.
    Check readScan(std::span<const std::uint8_t> s, std::uint64_t& pos) {
        if (++scans_ > maxScans_)
            return fail(Failure::Corrupt, detailf("over %d scans", maxScans_));
        ScanHeader scan;
        if (const Check read = readScanHeader(s, scan); !read) return read;
        if (const Check latched = latchQuantizers(scan); !latched) return latched;
        BitReader in(file_, pos);
        if (scan.ss != 0) return skipAcScan(scan, in, pos);
        if (const Check valid = checkDcScan(scan); !valid) return valid;
        return readDcScan(scan, in, pos);
    }

    // The component count, a selector and table pair for each, then the spectral selection
    // start and end, and the successive approximation bits high and low.
    Check readScanHeader(std::span<const std::uint8_t> s, ScanHeader& scan) const {
        ByteReader r(s);
        scan.count = r.u8();
        if (!r.ok() || scan.count < 1 || scan.count > 4 || s.size() != 4 + 2 * scan.count)
            return fail(Failure::Corrupt, detailf("damaged header of scan %d", scans_));
        int blocksPerMcu = 0;
        for (std::size_t i = 0; i < scan.count; ++i) {
            const int id = r.u8();
            const auto it = std::find_if(frame_.components.begin(), frame_.components.end(),
                                         [&](const DcComponent& c) { return c.id == id; });
            if (it == frame_.components.end())
                return fail(
                    Failure::Corrupt,
                    detailf("scan %d names component %d, which the frame lacks", scans_, id));
            scan.components[i] = static_cast<std::size_t>(it - frame_.components.begin());
            for (std::size_t j = 0; j < i; ++j)
                if (scan.components[j] == scan.components[i])
                    return fail(Failure::Corrupt,
                                detailf("scan %d names component %d twice", scans_, id));
            scan.dcTables[i] = r.u8() >> 4;
            blocksPerMcu += it->h * it->v;
        }
        if (scan.count > 1 && blocksPerMcu > 10)
            return fail(Failure::Corrupt,
                        detailf("%d blocks a unit in scan %d, over 10", blocksPerMcu, scans_));
        scan.ss = r.u8();
        scan.se = r.u8();
        const std::uint8_t approximation = r.u8();
        scan.ah = approximation >> 4;
        scan.al = approximation & 0x0F;
        return {};
    }

    // Each component's quantizer is fixed by its first scan, as libjpeg does.
    Check latchQuantizers(const ScanHeader& scan) {
        for (std::size_t i = 0; i < scan.count; ++i) {
            Plane& p = planes_[scan.components[i]];
            if (p.latched) continue;
            const auto table =
                static_cast<std::size_t>(frame_.components[scan.components[i]].quantTable);
            if (table > 3 || !quantDefined_[table])
                return fail(Failure::Corrupt,
                            detailf("quantization table %zu used before it is defined", table));
            p.quant = quant_[table];
            p.latched = true;
        }
        return {};
    }

    // An AC scan is not needed at this size: checked, then stepped over unread. It has one
    // component.
    Check skipAcScan(const ScanHeader& scan, const BitReader& in, std::uint64_t& pos) {
        if (scan.count != 1 || scan.se < scan.ss || scan.se > 63 ||
            (scan.ah != 0 && scan.al != scan.ah - 1) || scan.al > 13)
            return fail(Failure::Corrupt, detailf("damaged AC scan %d", scans_));
        pos = in.nextMarker();
        if (pos >= file_.size()) ranOut_ = true;
        return {};
    }

    // A DC scan's header: the spectral selection is the DC alone, the approximation one bit
    // further than the last, and a first pass names defined tables.
    Check checkDcScan(const ScanHeader& scan) const {
        if (scan.se != 0 || (scan.ah != 0 && scan.al != scan.ah - 1) || scan.al > 13)
            return fail(Failure::Corrupt, detailf("damaged DC scan %d", scans_));
        if (scan.ah == 0)
            for (std::size_t i = 0; i < scan.count; ++i)
                if (scan.dcTables[i] > 3 ||
                    !dcTables_[static_cast<std::size_t>(scan.dcTables[i])].defined)
                    return fail(Failure::Corrupt,
                                detailf("DC scan %d uses an undefined Huffman table", scans_));
        return {};
    }

    // The scan's MCUs: per row, then the rows. A scan of several components goes MCU by MCU; a
    // scan of one goes block by block over that component alone.
    void scanGrid(const ScanHeader& scan, std::uint64_t& perRow, std::uint64_t& rows) const {
        if (scan.count > 1) {
            perRow = mcusPerRow_;
            rows = mcuRows_;
            return;
        }
        const DcComponent& c = frame_.components[scan.components[0]];
        perRow = divUp(std::uint64_t{frame_.width} * c.h, 8ull * hMax_);
        rows = divUp(std::uint64_t{frame_.height} * c.v, 8ull * vMax_);
    }

    // Where a DC scan's walk over its MCUs stands.
    struct ScanProgress {
        std::array<std::int32_t, 4> pred{};  // each component's last value, for differences
        std::uint32_t toRestart = 0;         // MCUs before the next restart marker
        // Once the data stops at a marker early, the blocks up to the next restart keep what
        // they have (as with libjpeg); without restarts the scan is over.
        bool skipping = false;
    };

    // At a restart marker: the predictions start over, and the data again, unless it stopped.
    void restartIfDue(BitReader& in, ScanProgress& progress) const {
        if (!restartInterval_) return;
        if (progress.toRestart == 0) {
            in.restart();
            progress.pred = {};
            progress.toRestart = restartInterval_;
            progress.skipping = in.atMarker();
        }
        --progress.toRestart;
    }

    // The entropy-coded data of a DC scan, starting at `pos`, which is moved past it.
    Check readDcScan(const ScanHeader& scan, BitReader& in, std::uint64_t& pos) {
        std::uint64_t perRow = 0, rows = 0;
        scanGrid(scan, perRow, rows);
        ScanProgress progress{.toRestart = restartInterval_};
        for (std::uint64_t my = 0; my < rows; ++my) {
            bool wholeRow = true;
            for (std::uint64_t mx = 0; mx < perRow; ++mx) {
                restartIfDue(in, progress);
                if (progress.skipping) {
                    if (!restartInterval_) {
                        pos = in.nextMarker();
                        return {};
                    }
                    wholeRow = false;
                    continue;
                }
                if (const Check read = readMcu(scan, in, progress.pred, my, mx); !read) return read;
                if (in.ranOut()) {
                    // The rest keeps what earlier scans gave it.
                    ranOut_ = true;
                    return {};
                }
                if (in.atMarker()) {
                    progress.skipping = true;
                    wholeRow = false;
                }
            }
            if (wholeRow) rowArrived_ = true;
        }
        pos = in.nextMarker();
        return {};
    }

    // The blocks of MCU (mx, my): for every component of the scan, h x v blocks when the scan
    // has several components, else one.
    Check readMcu(const ScanHeader& scan, BitReader& in, std::array<std::int32_t, 4>& pred,
                  std::uint64_t my, std::uint64_t mx) {
        for (std::size_t i = 0; i < scan.count; ++i) {
            const DcComponent& c = frame_.components[scan.components[i]];
            Plane& p = planes_[scan.components[i]];
            // A refinement pass names no table that counts.
            const Huffman* table =
                scan.ah == 0 ? &dcTables_[static_cast<std::size_t>(scan.dcTables[i])] : nullptr;
            const int bw = scan.count > 1 ? c.h : 1, bh = scan.count > 1 ? c.v : 1;
            for (int by = 0; by < bh; ++by) {
                for (int bx = 0; bx < bw; ++bx) {
                    std::int16_t& dc = p.dc[(my * bh + by) * p.width + mx * bw + bx];
                    if (scan.ah != 0) {
                        refineDc(in, scan.al, dc);
                    } else if (const Check read = readFirstDc(in, *table, scan.al, pred[i], dc);
                               !read) {
                        return read;
                    }
                }
            }
        }
        return {};
    }

    void emitRows(const DcRowSink& sink) const {
        const std::uint32_t outW = static_cast<std::uint32_t>(divUp(frame_.width, 8));
        const std::uint32_t outH = static_cast<std::uint32_t>(divUp(frame_.height, 8));
        // Per component, the samples of the current row of blocks, one a block column.
        std::vector<std::vector<std::uint8_t>> samples(planes_.size());
        for (std::size_t i = 0; i < planes_.size(); ++i) samples[i].resize(planes_[i].width);
        for (std::uint32_t oy = 0; oy < outH; ++oy) {
            sampleBlockRow(oy, samples);
            writeRow(samples, sink.rowBuffer(oy), outW);
            sink.rowDone(oy);
        }
    }

    // The samples of the row of blocks that output row `oy` shows, per component; a component
    // never scanned is mid-grey.
    void sampleBlockRow(std::uint32_t oy, std::vector<std::vector<std::uint8_t>>& samples) const {
        for (std::size_t i = 0; i < planes_.size(); ++i) {
            const Plane& p = planes_[i];
            const std::size_t blockRow = std::size_t{oy} * frame_.components[i].v / vMax_;
            for (std::uint32_t bx = 0; bx < p.width; ++bx)
                samples[i][bx] = p.latched ? sampleOf(p.dc[blockRow * p.width + bx], p.quant) : 128;
        }
    }

    // One output row of `width` pixels from the samples; a subsampled component's sample
    // covers several pixels.
    void writeRow(const std::vector<std::vector<std::uint8_t>>& samples, std::uint8_t* row,
                  std::uint32_t width) const {
        static const YccTables ycc;
        std::array<std::uint8_t, 3> v{};
        for (std::uint32_t ox = 0; ox < width; ++ox) {
            for (std::size_t i = 0; i < samples.size(); ++i)
                v[i] = samples[i][std::size_t{ox} * frame_.components[i].h / hMax_];
            const std::uint32_t argb = argbOf(frame_.colour, v, ycc);
            std::memcpy(row + std::size_t{ox} * 4, &argb, 4);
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
    if (!dcDecodable(frame))
        return fail(Failure::Unsupported, "a frame the DC-only reader does not take");
    DcDecoder decoder(file, frame, maxScans);
    return decoder.run(sink);
}

}  // namespace icogen::picture::detail
