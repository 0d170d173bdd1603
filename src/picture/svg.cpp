// SVG through librsvg and cairo. Telling SVG from other text needs only the start of the file:
// the first element (after a byte order mark, an XML declaration, processing instructions,
// comments and a doctype) must be an svg element. That sniffing is hand-written because it
// must answer from the first bytes alone, for every file handed to decodePicture, before any
// parser runs; librsvg would parse the whole document to say no.
#include "picture/svg.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/fit.h"

namespace icogen::picture {
namespace {

using detail::Bytes;

// The root element must start within this many bytes (of the inflated text for gzip).
constexpr std::size_t kSniffWindow = 256 * 1024;
// cairo's image surfaces hold at most this many pixels a side.
constexpr std::uint32_t kCairoMaxSide = 32767;

// librsvg (with cairo and GLib beneath it) is loaded the first time an SVG is opened, not when
// the program starts: it brings some forty libraries, which would otherwise cost every run of
// icogen-convert, SVG or not, about 20 ms before main. Only these functions are used.
struct SvgLibrary {
#define ICOGEN_SVG_FUNCTION(name) decltype(&::name) name = nullptr
    ICOGEN_SVG_FUNCTION(cairo_create);
    ICOGEN_SVG_FUNCTION(cairo_destroy);
    ICOGEN_SVG_FUNCTION(cairo_image_surface_create);
    ICOGEN_SVG_FUNCTION(cairo_image_surface_get_data);
    ICOGEN_SVG_FUNCTION(cairo_image_surface_get_stride);
    ICOGEN_SVG_FUNCTION(cairo_scale);
    ICOGEN_SVG_FUNCTION(cairo_status);
    ICOGEN_SVG_FUNCTION(cairo_surface_destroy);
    ICOGEN_SVG_FUNCTION(cairo_surface_flush);
    ICOGEN_SVG_FUNCTION(cairo_surface_status);
    ICOGEN_SVG_FUNCTION(cairo_translate);
    ICOGEN_SVG_FUNCTION(g_clear_error);
    ICOGEN_SVG_FUNCTION(g_memory_input_stream_new_from_data);
    ICOGEN_SVG_FUNCTION(g_object_unref);
    ICOGEN_SVG_FUNCTION(rsvg_handle_get_intrinsic_dimensions);
    ICOGEN_SVG_FUNCTION(rsvg_handle_get_intrinsic_size_in_pixels);
    ICOGEN_SVG_FUNCTION(rsvg_handle_new_from_stream_sync);
    ICOGEN_SVG_FUNCTION(rsvg_handle_render_document);
    ICOGEN_SVG_FUNCTION(rsvg_handle_set_dpi);
#undef ICOGEN_SVG_FUNCTION
    bool loaded = false;
};

// The library's functions; `loaded` is false when it (or one of them) is not there.
const SvgLibrary& svgLib() {
    static const SvgLibrary library = [] {
        SvgLibrary lib;
        // Never unloaded: GLib's types stay registered for the life of the process.
        void* handle = ::dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return lib;
        bool all = true;
        const auto load = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(handle, name));
            all = all && function != nullptr;
        };
#define ICOGEN_SVG_LOAD(name) load(lib.name, #name)
        ICOGEN_SVG_LOAD(cairo_create);
        ICOGEN_SVG_LOAD(cairo_destroy);
        ICOGEN_SVG_LOAD(cairo_image_surface_create);
        ICOGEN_SVG_LOAD(cairo_image_surface_get_data);
        ICOGEN_SVG_LOAD(cairo_image_surface_get_stride);
        ICOGEN_SVG_LOAD(cairo_scale);
        ICOGEN_SVG_LOAD(cairo_status);
        ICOGEN_SVG_LOAD(cairo_surface_destroy);
        ICOGEN_SVG_LOAD(cairo_surface_flush);
        ICOGEN_SVG_LOAD(cairo_surface_status);
        ICOGEN_SVG_LOAD(cairo_translate);
        ICOGEN_SVG_LOAD(g_clear_error);
        ICOGEN_SVG_LOAD(g_memory_input_stream_new_from_data);
        ICOGEN_SVG_LOAD(g_object_unref);
        ICOGEN_SVG_LOAD(rsvg_handle_get_intrinsic_dimensions);
        ICOGEN_SVG_LOAD(rsvg_handle_get_intrinsic_size_in_pixels);
        ICOGEN_SVG_LOAD(rsvg_handle_new_from_stream_sync);
        ICOGEN_SVG_LOAD(rsvg_handle_render_document);
        ICOGEN_SVG_LOAD(rsvg_handle_set_dpi);
#undef ICOGEN_SVG_LOAD
        lib.loaded = all;
        return lib;
    }();
    return library;
}

// The gzip magic and its one compression method, deflate.
bool isGzip(Bytes b) {
    return detail::startsWith(b, {0x1F, 0x8B, 0x08});
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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

std::string_view asText(Bytes b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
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

// Inflates a whole gzip stream: TooLarge beyond `limit` bytes (or when zlib runs out of
// memory), Corrupt when it does not end properly.
Result<std::vector<std::uint8_t>> inflateGzip(Bytes in, std::uint64_t limit) {
    GzipStream stream(in);
    if (!stream.ready) return fail(Failure::TooLarge);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        const int rc = stream.inflateInto(chunk.data(), chunk.size());
        if (isInflateError(rc))
            return fail(rc == Z_MEM_ERROR ? Failure::TooLarge : Failure::Corrupt);
        const std::size_t produced = chunk.size() - stream.zs.avail_out;
        if (produced > limit - out.size()) return fail(Failure::TooLarge);
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        if (rc == Z_STREAM_END) return out;
        if (stream.stuck(rc, produced)) return fail(Failure::Corrupt);
    }
}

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

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { svgLib().cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

}  // namespace

struct SvgDocument::Impl {
    RsvgHandle* handle = nullptr;
    std::uint32_t width = 0, height = 0;
    ~Impl() {
        if (handle) svgLib().g_object_unref(handle);
    }
};

SvgDocument::SvgDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

std::uint32_t SvgDocument::width() const {
    return impl_->width;
}
std::uint32_t SvgDocument::height() const {
    return impl_->height;
}

SvgOpenResult SvgDocument::open(std::span<const std::uint8_t> bytes) {
    return detail::runGuarded([&]() -> SvgOpenResult {
        Result<std::vector<std::uint8_t>> inflated;
        Bytes text = bytes;
        if (isGzip(bytes)) {
            inflated = inflateGzip(bytes, kSvgMaxInflatedBytes);
            if (!inflated) return fail(inflated.failure);
            text = *inflated;
        }
        if (!startsWithSvgElement(asText(text))) return fail(Failure::NotAPicture);
        // An SVG, but nothing to draw it with.
        if (!svgLib().loaded) return fail(Failure::Unsupported);
        if (text.size() > static_cast<std::uint64_t>(G_MAXSSIZE)) return fail(Failure::TooLarge);

        auto impl = std::make_unique<Impl>();
        // No base file: librsvg then refuses every reference to another file.
        GInputStream* stream = svgLib().g_memory_input_stream_new_from_data(
            text.data(), static_cast<gssize>(text.size()), nullptr);
        GError* error = nullptr;
        impl->handle = svgLib().rsvg_handle_new_from_stream_sync(
            stream, /*base_file=*/nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
        svgLib().g_object_unref(stream);
        svgLib().g_clear_error(&error);
        if (!impl->handle) return fail(Failure::Corrupt);
        svgLib().rsvg_handle_set_dpi(impl->handle, 96.0);

        double w = 0, h = 0;
        if (!svgLib().rsvg_handle_get_intrinsic_size_in_pixels(impl->handle, &w, &h)) {
            // Percentages or no width and height: the viewBox gives the size, else the default.
            gboolean hasViewBox = FALSE;
            RsvgRectangle viewBox{};
            svgLib().rsvg_handle_get_intrinsic_dimensions(impl->handle, nullptr, nullptr, nullptr,
                                                          nullptr, &hasViewBox, &viewBox);
            if (hasViewBox) {
                w = viewBox.width;
                h = viewBox.height;
            } else {
                w = h = kSvgDefaultSide;
            }
        }
        if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
            return fail(Failure::Corrupt);
        constexpr double kMaxSide = 2147483647.0;
        if (w > kMaxSide || h > kMaxSide) return fail(Failure::TooLarge);
        // Sizes are rounded up, so that no pixel with partial coverage is cut off.
        impl->width = static_cast<std::uint32_t>(std::max(1.0, std::ceil(w - 1e-6)));
        impl->height = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h - 1e-6)));
        return SvgDocument(std::move(impl));
    });
}

DecodeResult SvgDocument::render(std::uint32_t w, std::uint32_t h, const Limits& limits,
                                 const std::optional<PixelRegion>& region) const {
    return detail::runGuarded([&]() -> DecodeResult {
        if (const Check size = detail::checkSize(w, h, limits); !size) return fail(size.failure);
        if (w > kCairoMaxSide || h > kCairoMaxSide) return fail(Failure::TooLarge);
        const PixelRegion part = region.value_or(PixelRegion{
            0, 0, static_cast<double>(impl_->width), static_cast<double>(impl_->height)});
        if (!(part.width > 0 && part.height > 0)) return fail(Failure::Corrupt);

        Surface surface(svgLib().cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
        if (svgLib().cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return fail(Failure::TooLarge);
        cairo_t* cr = svgLib().cairo_create(surface.get());
        svgLib().cairo_scale(cr, w / part.width, h / part.height);
        svgLib().cairo_translate(cr, -part.x, -part.y);
        // The viewport is the own size: the document lays itself out there as it would at its
        // own size, and the transform above carries that onto the pixels.
        const RsvgRectangle viewport{0, 0, static_cast<double>(impl_->width),
                                     static_cast<double>(impl_->height)};
        GError* error = nullptr;
        const gboolean drawn =
            svgLib().rsvg_handle_render_document(impl_->handle, cr, &viewport, &error);
        svgLib().g_clear_error(&error);
        const cairo_status_t status = svgLib().cairo_status(cr);
        svgLib().cairo_destroy(cr);
        if (!drawn || status != CAIRO_STATUS_SUCCESS) return fail(Failure::Corrupt);
        svgLib().cairo_surface_flush(surface.get());

        // cairo keeps premultiplied 0xAARRGGBB words, rows `stride` bytes apart.
        const unsigned char* data = svgLib().cairo_image_surface_get_data(surface.get());
        const auto stride =
            static_cast<std::size_t>(svgLib().cairo_image_surface_get_stride(surface.get()));
        std::vector<std::uint32_t> pixels(std::size_t{w} * h);
        for (std::uint32_t y = 0; y < h; ++y) {
            const unsigned char* row = data + y * stride;
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t v;
                std::memcpy(&v, row + 4 * std::size_t{x}, 4);
                const std::uint32_t a = v >> 24;
                if (a == 0) {
                    v = 0;
                } else if (a < 255) {
                    const auto straight = [a](std::uint32_t c) {
                        return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
                    };
                    v = a << 24 | straight((v >> 16) & 0xFF) << 16 |
                        straight((v >> 8) & 0xFF) << 8 | straight(v & 0xFF);
                }
                pixels[std::size_t{y} * w + x] = v;
            }
        }
        Picture p;
        p.kind = Kind::Svg;
        p.width = impl_->width;
        p.height = impl_->height;
        p.pixelWidth = w;
        p.pixelHeight = h;
        p.pixels = std::move(pixels);
        p.alphaUse = AlphaUse::OverBoard;
        p.alphaMeaningful = true;
        return p;
    });
}

namespace detail {

bool sniffSvg(Bytes bytes) {
    if (isGzip(bytes)) return inflatesToSvg(bytes);
    return startsWithSvgElement(asText(bytes));
}

DecodeResult decodeSvg(Bytes bytes, const DecodeOptions& options) {
    const SvgOpenResult opened = SvgDocument::open(bytes);
    if (!opened) {
        // The first bytes said SVG: whatever fails now is broken data.
        return fail(opened.failure == Failure::NotAPicture ? Failure::Corrupt : opened.failure);
    }
    const SvgDocument& svg = *opened.document;
    if (options.sizeHint == 0) return svg.render(svg.width(), svg.height(), options.limits);
    // The longer side at the size asked for: the same shape contain gives.
    const Placement size = containPlacement(svg.width(), svg.height(), options.sizeHint);
    return svg.render(size.width, size.height, options.limits);
}

}  // namespace detail
Result<std::vector<std::uint8_t>> svgText(std::span<const std::uint8_t> bytes) {
    return detail::runGuarded([&]() -> Result<std::vector<std::uint8_t>> {
        if (isGzip(bytes)) return inflateGzip(bytes, kSvgMaxInflatedBytes);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    });
}

}  // namespace icogen::picture
