// JPEG through libjpeg(-turbo), read from memory through a ByteReader. libjpeg scales the picture
// down by 1/8, 2/8, ... during the inverse DCT, as far as the size hint allows; the reducer does
// the rest while the rows stream in. CMYK and YCCK pictures come out as CMYK and are turned into
// RGB here, from full-size rows (see below). A progressive picture wanted at 1/8 is read by the
// DC-only decoder (jpeg_dc.h) instead of libjpeg, which would hold all its coefficients. The
// EXIF orientation is applied to the (reduced) result, so the picture stands upright.
#include <cstdio>  // jpeglib.h needs FILE
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <string>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/jpeg/exif_orientation.h"
#include "picture/jpeg/jpeg_dc.h"
#include "picture/reduce.h"

namespace icogen::picture::detail {
namespace {

// libjpeg holds a progressive picture's every coefficient (up to 8 bytes a pixel) before any of
// its data is seen; a few bytes declaring a huge picture must not cost gigabytes. Beyond this
// it gives up (it has no disk to spill to), and the picture is too large.
constexpr long kMaxLibjpegMemory = 1L << 30;

struct ErrorState {
    jpeg_error_mgr mgr;  // first, so that a j_common_ptr's err converts to ErrorState
    std::jmp_buf jump;
    int code = 0;
    // libjpeg's own words for the error, written by the handler (which allocates nothing).
    char message[JMSG_LENGTH_MAX] = {};
    bool tooManyScans = false;
    // Where the data ran out, if it did: the scan being read and the row of blocks in it.
    bool ranOut = false;
    int scanAtEnd = 0;
    JDIMENSION blockRowAtEnd = 0;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    state->code = state->mgr.msg_code;
    state->mgr.format_message(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
    if (level >= 0) return;  // trace messages
    ++state->mgr.num_warnings;
    if (state->mgr.msg_code == JWRN_JPEG_EOF && !state->ranOut && cinfo->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        state->ranOut = true;
        state->scanAtEnd = d->input_scan_number;
        state->blockRowAtEnd = d->input_iMCU_row;
    }
}

void onProgress(j_common_ptr cinfo) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        reinterpret_cast<ErrorState*>(cinfo->err)->tooManyScans = true;
        cinfo->err->error_exit(cinfo);
    }
}

// libjpeg reads the file through this, as it would through jpeg_mem_src: at its first read
// everything the reader has left; past the end a warning (JWRN_JPEG_EOF) and a made-up end of
// image, as often as it asks.
struct MemorySource {
    jpeg_source_mgr mgr;  // first, so that cinfo->src converts to MemorySource
    ByteReader* in;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    const auto rest = source->in->upTo(source->in->remaining());
    if (rest.empty()) {
        static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->mgr.next_input_byte = kEndOfImage;
        source->mgr.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    source->mgr.next_input_byte = rest.data();
    source->mgr.bytes_in_buffer = rest.size();
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0) return;
    while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        count -= static_cast<long>(source->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

MemorySource memorySource(ByteReader* in) {
    MemorySource source{};
    source.mgr.init_source = initSource;
    source.mgr.fill_input_buffer = fillInputBuffer;
    source.mgr.skip_input_data = skipInputData;
    source.mgr.resync_to_restart = jpeg_resync_to_restart;
    source.mgr.term_source = termSource;
    source.in = in;
    return source;
}

// The reason for libjpeg's error, and its own message as the detail ("bogus marker length").
Failed failureFor(const ErrorState& state) {
    if (state.tooManyScans) return fail(Failure::Corrupt, detailf("over %d scans", kMaxScans));
    std::string message = state.message;
    // "Unsupported JPEG data precision 12" reads "unsupported ..." after a reason; "JPEG" and
    // the like keep their capitals.
    if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && message[1] >= 'a' &&
        message[1] <= 'z')
        message[0] += 'a' - 'A';
    Detail detail = message.empty() ? Detail() : Detail(std::move(message));
    switch (state.code) {
        case JERR_BAD_PRECISION:
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_CONVERSION_NOTIMPL:
            return fail(Failure::Unsupported, std::move(detail));
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:  // beyond kMaxLibjpegMemory
            return fail(Failure::TooLarge, std::move(detail));
        default:
            return fail(Failure::Corrupt, std::move(detail));
    }
}

// The smallest DCT scale n/8 that keeps both sides at or above min(side, hint).
unsigned scaleFor(std::uint32_t width, std::uint32_t height, std::uint32_t hint) {
    if (hint == 0) return 8;
    const std::uint64_t needW = std::min(width, hint), needH = std::min(height, hint);
    for (unsigned n = 1; n < 8; ++n) {
        const std::uint64_t w = (std::uint64_t{width} * n + 7) / 8;
        const std::uint64_t h = (std::uint64_t{height} * n + 7) / 8;
        if (w >= needW && h >= needH) return n;
    }
    return 8;
}

// The first EXIF orientation among the saved APP1 segments.
int orientationOf(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const std::span<const std::uint8_t> payload(m->data, m->data_length);
        if (payload.size() >= 6 && startsWith(payload, {'E', 'x', 'i', 'f'}))
            return exifOrientation(payload);
    }
    return 1;
}

// Takes the rows libjpeg produces and owns every buffer, so that the function that calls
// setjmp holds nothing that needs destroying.
class Sink {
  public:
    explicit Sink(std::uint32_t sizeHint) : sizeHint_(sizeHint) {}

    void begin(std::uint32_t width, std::uint32_t height, bool cmyk, bool invertedCmyk) {
        width_ = width;
        height_ = height;
        cmyk_ = cmyk;
        inverted_ = invertedCmyk;
        if (cmyk) cmykRow_.resize(std::size_t{width} * 4);
        if (RowReducer::factorFor(width, height, sizeHint_) == 1) {
            direct_.resize(std::size_t{width} * height);
        } else {
            reducer_.emplace_back(width, height, sizeHint_);
            row_.resize(width);
        }
    }

    // Where libjpeg writes row y.
    JSAMPROW rowBuffer(std::uint32_t y) {
        if (cmyk_) return cmykRow_.data();
        return reinterpret_cast<JSAMPROW>(pixelRow(y));
    }

    void rowDone(std::uint32_t y) {
        std::uint32_t* pixels = pixelRow(y);
        if (cmyk_) fromCmyk(pixels);
        if (!reducer_.empty()) reducer_.front().pushRow(y, pixels);
    }

    // The pixels at their final size (before orientation), and that size.
    std::vector<std::uint32_t> finish(std::uint32_t& width, std::uint32_t& height) {
        if (reducer_.empty()) {
            width = width_;
            height = height_;
            return std::move(direct_);
        }
        width = reducer_.front().outWidth();
        height = reducer_.front().outHeight();
        return reducer_.front().finish();
    }

  private:
    std::uint32_t* pixelRow(std::uint32_t y) {
        return direct_.empty() ? row_.data() : direct_.data() + std::size_t{y} * width_;
    }

    // Adobe applications store CMYK inverted (0 = full ink); others store it plainly.
    void fromCmyk(std::uint32_t* out) const {
        const std::uint8_t* p = cmykRow_.data();
        for (std::uint32_t x = 0; x < width_; ++x, p += 4) {
            std::uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted_) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            // Now 255 means no ink: each channel is (1 - ink) x (1 - black).
            const std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255,
                                b = (ye * k + 127) / 255;
            out[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }

    std::uint32_t sizeHint_;
    std::uint32_t width_ = 0, height_ = 0;
    bool cmyk_ = false, inverted_ = false;
    std::vector<std::uint8_t> cmykRow_;
    std::vector<std::uint32_t> row_;
    std::vector<std::uint32_t> direct_;
    std::vector<RowReducer> reducer_;  // at most one, constructed late
};

struct Header {
    std::uint32_t width = 0, height = 0;
    int orientation = 1;
    // A progressive picture wanted at 1/8 is read by the DC-only decoder instead.
    bool dcOnly = false;
    DcFrame dcFrame;
};

// libjpeg holds every coefficient of a progressive picture; beyond this the DC-only decoder
// reads it instead even where the two differ slightly (see below).
constexpr std::uint64_t kMaxCoefficientBytes = 8u << 20;

// The frame the DC-only decoder needs, when it reads the picture at all: Huffman-coded
// progressive, 8-bit, grey, YCbCr or RGB, with sampling ratios it handles. CMYK never comes
// here: it is not scaled in the IDCT (see below).
bool dcFrameOf(j_decompress_ptr cinfo, DcFrame& frame) {
    if (!cinfo->progressive_mode || cinfo->arith_code || cinfo->data_precision != 8) return false;
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
            frame.colour = DcColour::Grey;
            break;
        case JCS_YCbCr:
            frame.colour = DcColour::YCbCr;
            break;
        case JCS_RGB:
            frame.colour = DcColour::Rgb;
            break;
        default:
            return false;
    }
    frame.width = cinfo->image_width;
    frame.height = cinfo->image_height;
    frame.components.clear();
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& c = cinfo->comp_info[i];
        if (c.h_samp_factor == 0 || c.v_samp_factor == 0) return false;
        frame.components.push_back(
            {c.component_id, c.h_samp_factor, c.v_samp_factor, c.quant_tbl_no});
    }
    return dcDecodable(frame);
}

// Whether the DC-only decoder takes the picture; if so the frame it needs goes into `header`.
// It does for a picture wanted at 1/8 when it gives exactly what libjpeg gives, and for large
// pictures. (At 1/8 libjpeg turns a chroma channel subsampled both ways into 2 x 2 pixels a
// block with its first AC coefficients; the DC-only decoder repeats the block average, which is
// within a few levels and then reduced further.)
bool takeDcOnly(j_decompress_ptr cinfo, Header* header) {
    if (cinfo->scale_num != 1 || !dcFrameOf(cinfo, header->dcFrame)) return false;
    bool exact = true;
    std::uint64_t coefficientBytes = 0;
    const std::uint64_t hMax = cinfo->max_h_samp_factor, vMax = cinfo->max_v_samp_factor;
    const std::uint64_t width = cinfo->image_width, height = cinfo->image_height;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& c = cinfo->comp_info[i];
        const std::uint64_t h = c.h_samp_factor, v = c.v_samp_factor;
        if (hMax % (2 * h) == 0 && vMax % (2 * v) == 0) exact = false;
        coefficientBytes += (width * h + 8 * hMax - 1) / (8 * hMax) *
                            ((height * v + 8 * vMax - 1) / (8 * vMax)) * 128;
    }
    return exact || coefficientBytes > kMaxCoefficientBytes;
}

// Everything libjpeg points to, and the decompressor, which is destroyed first: however the
// decode ends, by a failure or by an exception on its way to runGuarded.
struct Decoding {
    ErrorState err{};
    jpeg_progress_mgr progress{};
    ByteReader input;
    MemorySource source;
    jpeg_decompress_struct cinfo{};

    explicit Decoding(Bytes bytes) : input(bytes), source(memorySource(&input)) {
        progress.progress_monitor = onProgress;
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = onError;
        err.mgr.emit_message = onMessage;
    }
    ~Decoding() { jpeg_destroy_decompress(&cinfo); }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
};

// Reads the header up to the frame, within the limits. Called under the caller's setjmp: a
// failure in libjpeg longjmps over this function, which owns nothing.
Check readHeader(Decoding* d, const Limits& limits, Header* header) {
    j_decompress_ptr cinfo = &d->cinfo;
    jpeg_create_decompress(cinfo);
    cinfo->progress = &d->progress;
    cinfo->mem->max_memory_to_use = kMaxLibjpegMemory;
    if (d->input.size() == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    cinfo->src = &d->source.mgr;
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);

    if (const Check size = checkSize(cinfo->image_width, cinfo->image_height, limits); !size)
        return size;
    header->width = cinfo->image_width;
    header->height = cinfo->image_height;
    header->orientation = orientationOf(cinfo);
    return {};
}

// Every libjpeg call that can fail is made here; a failure longjmps back to the setjmp below,
// over libjpeg's own frames and readHeader only. Nothing in this function owns a resource:
// buffers live in `sink`, the decompressor, its error state and its source in `d`. The sink's
// allocations may throw: that unwinds through this function, never through libjpeg.
Check readJpeg(Decoding* d, const DecodeOptions& options, Header* header, Sink* sink) {
    if (setjmp(d->err.jump)) return failureFor(d->err);
    if (const Check read = readHeader(d, options.limits, header); !read) return read;
    j_decompress_ptr cinfo = &d->cinfo;

    bool cmyk = false;
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            // B, G, R, A in memory is 0xAARRGGBB on a little-endian machine.
            cinfo->out_color_space =
                std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo->out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            return fail(Failure::Unsupported,
                        detailf("colour space %d", static_cast<int>(cinfo->jpeg_color_space)));
    }
    // Scaling in the IDCT averages the stored channels. For CMYK that is not the average of
    // the colours shown (red is cyan x black), so those pictures are decoded at full size and
    // only the reducer, working on RGB, makes them smaller.
    cinfo->scale_num =
        cmyk ? 8 : scaleFor(cinfo->image_width, cinfo->image_height, options.sizeHint);
    cinfo->scale_denom = 8;
    if (takeDcOnly(cinfo, header)) {
        header->dcOnly = true;
        return {};
    }

    jpeg_start_decompress(cinfo);
    sink->begin(cinfo->output_width, cinfo->output_height, cmyk, cinfo->saw_Adobe_marker);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        JSAMPROW row = sink->rowBuffer(y);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return fail(Failure::Corrupt, detailf("no row %u", static_cast<unsigned>(y) + 1));
        sink->rowDone(y);
    }
    // The rest of the file (trailing markers, garbage) does not matter.
    return {};
}

// The header only, for the DC-only decoder; as readJpeg, under a setjmp of its own.
Check readDcHeader(Decoding* d, const Limits& limits, Header* header) {
    if (setjmp(d->err.jump)) return failureFor(d->err);
    if (const Check read = readHeader(d, limits, header); !read) return read;
    if (!dcFrameOf(&d->cinfo, header->dcFrame))
        return fail(Failure::Unsupported, "a frame the DC-only reader does not take");
    return {};
}

}  // namespace

Result<DcFrame> readDcFrame(Bytes file, const Limits& limits) {
    Decoding d(file);
    Header header;
    if (const Check read = readDcHeader(&d, limits, &header); !read) return read.failed();
    return std::move(header.dcFrame);
}

DecodeResult decodeJpeg(Bytes bytes, const DecodeOptions& options) {
    Decoding d(bytes);
    Header header;
    Sink sink(options.sizeHint);
    if (const Check read = readJpeg(&d, options, &header, &sink); !read) return read.failed();
    if (header.dcOnly) {
        const DcFrame& frame = header.dcFrame;
        sink.begin(static_cast<std::uint32_t>((std::uint64_t{frame.width} + 7) / 8),
                   static_cast<std::uint32_t>((std::uint64_t{frame.height} + 7) / 8), false, false);
        const DcRowSink rows{[&](std::uint32_t y) { return sink.rowBuffer(y); },
                             [&](std::uint32_t y) { sink.rowDone(y); }};
        if (const Check dc = decodeProgressiveDc(bytes, frame, kMaxScans, rows); !dc)
            return dc.failed();
    } else if (d.err.ranOut && d.err.scanAtEnd <= 1 && d.err.blockRowAtEnd == 0) {
        // A file cut short decodes with the missing part grey; it is kept when at least one row
        // of blocks, or one whole scan, arrived.
        return fail(Failure::Corrupt,
                    detailf("premature end of data in scan %d", std::max(1, d.err.scanAtEnd)));
    }
    std::uint32_t pw = 0, ph = 0;
    auto pixels = orientPixels(sink.finish(pw, ph), pw, ph, header.orientation);
    const bool turned = header.orientation >= 5;
    return makePicture(Kind::Jpeg, turned ? header.height : header.width,
                       turned ? header.width : header.height, pw, ph, std::move(pixels),
                       AlphaUse::Opaque);
}

}  // namespace icogen::picture::detail
