// SVG through librsvg and cairo (svg_text.cpp tells SVG from other text and inflates gzip).
#include "picture/svg.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decoders.h"
#include "picture/fit.h"
#include "picture/svg_text.h"

namespace icogen::picture {
namespace {

using detail::asText;
using detail::Bytes;
using detail::inflateGzip;
using detail::isGzip;
using detail::startsWithSvgElement;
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

// librsvg's message, when it gave one, as a failure's detail; the error is cleared.
Detail takeMessage(GError** error, const char* otherwise) {
    Detail detail =
        (*error && (*error)->message) ? Detail(std::string((*error)->message)) : Detail(otherwise);
    svgLib().g_clear_error(error);
    return detail;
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
            if (!inflated) return inflated.failed();
            text = *inflated;
        }
        if (!startsWithSvgElement(asText(text)))
            return fail(Failure::NotAPicture, "no svg element at the start");
        // An SVG, but nothing to draw it with.
        if (!svgLib().loaded) return fail(Failure::Unsupported, "librsvg cannot be loaded");
        if (text.size() > static_cast<std::uint64_t>(G_MAXSSIZE))
            return fail(Failure::TooLarge, "longer than librsvg reads");

        auto impl = std::make_unique<Impl>();
        // No base file: librsvg then refuses every reference to another file.
        GInputStream* stream = svgLib().g_memory_input_stream_new_from_data(
            text.data(), static_cast<gssize>(text.size()), nullptr);
        GError* error = nullptr;
        impl->handle = svgLib().rsvg_handle_new_from_stream_sync(
            stream, /*base_file=*/nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
        svgLib().g_object_unref(stream);
        Detail message = takeMessage(&error, "librsvg cannot read it");
        if (!impl->handle) return fail(Failure::Corrupt, std::move(message));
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
            return fail(Failure::Corrupt, detailf("size %g x %g", w, h));
        constexpr double kMaxSide = 2147483647.0;
        if (w > kMaxSide || h > kMaxSide)
            return fail(Failure::TooLarge, detailf("size %g x %g", w, h));
        // Sizes are rounded up, so that no pixel with partial coverage is cut off.
        impl->width = static_cast<std::uint32_t>(std::max(1.0, std::ceil(w - 1e-6)));
        impl->height = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h - 1e-6)));
        return SvgDocument(std::move(impl));
    });
}

DecodeResult SvgDocument::render(std::uint32_t w, std::uint32_t h, const Limits& limits,
                                 const std::optional<PixelRegion>& region) const {
    return detail::runGuarded([&]() -> DecodeResult {
        if (const Check size = detail::checkSize(w, h, limits); !size) return size.failed();
        if (w > kCairoMaxSide || h > kCairoMaxSide)
            return fail(Failure::TooLarge,
                        detailf("%u x %u pixels, over %u a side for cairo", w, h, kCairoMaxSide));
        const PixelRegion part = region.value_or(PixelRegion{
            0, 0, static_cast<double>(impl_->width), static_cast<double>(impl_->height)});
        if (!(part.width > 0 && part.height > 0)) return fail(Failure::Corrupt, "an empty region");

        Surface surface(svgLib().cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
        if (svgLib().cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return fail(Failure::TooLarge, "cairo cannot make the image");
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
        Detail message = takeMessage(&error, "librsvg cannot draw it");
        const cairo_status_t status = svgLib().cairo_status(cr);
        svgLib().cairo_destroy(cr);
        if (!drawn || status != CAIRO_STATUS_SUCCESS)
            return fail(Failure::Corrupt, std::move(message));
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

bool svgReadable() {
    return true;
}

namespace detail {

DecodeResult decodeSvg(Bytes bytes, const DecodeOptions& options) {
    const SvgOpenResult opened = SvgDocument::open(bytes);
    if (!opened) {
        // The first bytes said SVG: whatever fails now is broken data.
        Failed failed = opened.failed();
        if (failed.reason == Failure::NotAPicture) failed.reason = Failure::Corrupt;
        return failed;
    }
    const SvgDocument& svg = *opened.document;
    if (options.sizeHint == 0) return svg.render(svg.width(), svg.height(), options.limits);
    // The longer side at the size asked for: the same shape contain gives.
    const Placement size = containPlacement(svg.width(), svg.height(), options.sizeHint);
    return svg.render(size.width, size.height, options.limits);
}

}  // namespace detail

}  // namespace icogen::picture
