// Telling SVG from other text, and inflating gzip-compressed SVG: what every build needs,
// whether or not it can draw SVG. Telling needs only the start of the file: the first element
// (after a byte order mark, an XML declaration, processing instructions, comments and a doctype)
// must be an svg element. That sniffing is hand-written because it must answer from the first
// bytes alone, for every file handed to decodePicture, before any parser runs; librsvg would
// parse the whole document to say no.
#include "picture/svg_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/svg.h"

namespace icogen::picture::detail {
namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A zlib stream set up for gzip, ended however the inflating ends.
struct GzipStream {
    z_stream zs{};
    bool ready = false;
    explicit GzipStream(Bytes in) {
        ready = inflateInit2(&zs, 16 + MAX_WBITS) == Z_OK;
        zs.next_in = const_cast<Bytef*>(in.data());
        left = in.size();
    }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;
    ~GzipStream() {
        if (ready) inflateEnd(&zs);
    }
    // Inflates into out, at most `room` bytes; hands zlib the input a gigabyte at a time.
    int inflateInto(std::uint8_t* out, std::size_t room) {
        if (zs.avail_in == 0 && left > 0) {
            const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, 1u << 30));
            zs.avail_in = take;
            left -= take;
        }
        zs.next_out = out;
        zs.avail_out = static_cast<uInt>(room);
        return inflate(&zs, Z_NO_FLUSH);
    }
    // No progress with all input given: the stream is cut short.
    bool stuck(int rc, std::size_t produced) const {
        return rc == Z_BUF_ERROR || (produced == 0 && zs.avail_in == 0 && left == 0);
    }
    std::uint64_t left = 0;  // input not yet handed to zlib
};

bool isInflateError(int rc) {
    return rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR;
}

}  // namespace

// The gzip magic and its one compression method, deflate.
bool isGzip(Bytes b) {
    return detail::startsWith(b, {0x1F, 0x8B, 0x08});
}

// Whether the text's first element is an svg element (with or without a namespace prefix).
bool startsWithSvgElement(std::string_view t) {
    if (t.size() > kSniffWindow) t = t.substr(0, kSniffWindow);
    if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    const auto skipPast = [&](std::string_view end) {
        const auto at = t.find(end);
        if (at == std::string_view::npos) return false;
        t.remove_prefix(at + end.size());
        return true;
    };
    for (;;) {
        while (!t.empty() && isXmlSpace(t.front())) t.remove_prefix(1);
        if (t.starts_with("<?")) {  // the XML declaration or a processing instruction
            if (!skipPast("?>")) return false;
        } else if (t.starts_with("<!--")) {
            t.remove_prefix(4);
            if (!skipPast("-->")) return false;
        } else if (t.starts_with("<!DOCTYPE")) {
            // Up to the '>' outside quotes and outside the internal subset's brackets.
            char quote = 0;
            int depth = 0;
            std::size_t i = 9;
            for (; i < t.size(); ++i) {
                const char c = t[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    depth = std::max(0, depth - 1);
                } else if (c == '>' && depth == 0) {
                    break;
                }
            }
            if (i >= t.size()) return false;
            t.remove_prefix(i + 1);
        } else if (t.starts_with("<")) {
            std::size_t end = 1;
            while (end < t.size() && !isXmlSpace(t[end]) && t[end] != '>' && t[end] != '/') ++end;
            if (end >= t.size()) return false;
            std::string_view name = t.substr(1, end - 1);
            if (const auto colon = name.find(':'); colon != std::string_view::npos)
                name.remove_prefix(colon + 1);
            return name == "svg";
        } else {
            return false;
        }
    }
}

// Inflates a whole gzip stream: TooLarge beyond `limit` bytes (or when zlib runs out of
// memory), Corrupt when it does not end properly.
Result<std::vector<std::uint8_t>> inflateGzip(Bytes in, std::uint64_t limit) {
    GzipStream stream(in);
    if (!stream.ready) return fail(Failure::TooLarge, "out of memory");
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        const int rc = stream.inflateInto(chunk.data(), chunk.size());
        if (isInflateError(rc))
            return rc == Z_MEM_ERROR
                       ? fail(Failure::TooLarge, "out of memory")
                       : fail(Failure::Corrupt, stream.zs.msg
                                                    ? Detail(std::string("gzip: ") + stream.zs.msg)
                                                    : Detail("damaged gzip data"));
        const std::size_t produced = chunk.size() - stream.zs.avail_out;
        if (produced > limit - out.size())
            return fail(Failure::TooLarge, detailf("inflates to over %llu bytes",
                                                   static_cast<unsigned long long>(limit)));
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        if (rc == Z_STREAM_END) return out;
        if (stream.stuck(rc, produced)) return fail(Failure::Corrupt, "gzip data cut short");
    }
}

namespace {

// Whether a gzip stream's text starts with an svg element, as far as the first kSniffWindow
// bytes it inflates to tell (fewer when it ends, breaks or is cut short first). Throws nothing:
// the window comes from malloc, and without it the kind cannot be told.
bool inflatesToSvg(Bytes in) {
    constexpr std::size_t kStep = 64 * 1024;  // inflated a step at a time, as inflateGzip does
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> window(
        static_cast<std::uint8_t*>(std::malloc(kSniffWindow)), &std::free);
    if (!window) return false;
    GzipStream stream(in);
    if (!stream.ready) return false;
    std::size_t filled = 0;
    for (;;) {
        const std::size_t room = std::min(kStep, kSniffWindow - filled);
        const int rc = stream.inflateInto(window.get() + filled, room);
        if (isInflateError(rc)) break;  // what this step gave is dropped
        const std::size_t produced = room - stream.zs.avail_out;
        filled += produced;
        if (rc == Z_STREAM_END || filled == kSniffWindow || stream.stuck(rc, produced)) break;
    }
    return startsWithSvgElement({reinterpret_cast<const char*>(window.get()), filled});
}

}  // namespace

bool sniffSvg(Bytes bytes) {
    if (isGzip(bytes)) return inflatesToSvg(bytes);
    return startsWithSvgElement(asText(bytes));
}

}  // namespace icogen::picture::detail

namespace icogen::picture {

Result<std::vector<std::uint8_t>> svgText(std::span<const std::uint8_t> bytes) {
    return detail::runGuarded([&]() -> Result<std::vector<std::uint8_t>> {
        if (detail::isGzip(bytes)) return detail::inflateGzip(bytes, kSvgMaxInflatedBytes);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    });
}

}  // namespace icogen::picture
