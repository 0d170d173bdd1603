#include "icon/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <utility>
#include <vector>

#include "icon/png_small.h"

namespace icogen::icon {
namespace {

struct Output {
    ByteBuffer bytes;
};

// No exception may pass through libpng: a failed allocation becomes a libpng error.
void appendToBuffer(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    bool full = false;
    try {
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        full = true;
    }
    if (full) png_error(png, "out of memory");
}
void flushNothing(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// Every libpng call that can fail is made here; nothing in this function owns a resource, so a
// longjmp out of libpng leaves nothing behind. `rows` are ready-made RGBA or RGB rows.
bool writeRows(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height, bool rgb,
               std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Run-length matches only, after libpng's adaptive row filters: on photographs this gives
    // files as small as zlib's default search (80 KiB for a 256x256 photo either way) in a
    // sixth of the time; the default search took a third of a whole seven-size conversion.
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

struct WriteHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteHandle() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// PngEffort::Fast: libpng, RGBA (or RGB when `rgb`, every pixel already known to be opaque).
ByteBuffer encodeFastPng(std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint32_t> pixels, bool rgb) {
    const std::size_t channels = rgb ? 3 : 4;
    std::vector<std::uint8_t> bytes(pixels.size() * channels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i];
        std::uint8_t* out = bytes.data() + channels * i;
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        if (!rgb) out[3] = static_cast<std::uint8_t>(p >> 24);
    }
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = bytes.data() + std::size_t{y} * width * channels;

    Output out;
    WriteHandle handle;
    handle.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!handle.png) return {};
    handle.info = png_create_info_struct(handle.png);
    if (!handle.info) return {};
    png_set_write_fn(handle.png, &out, appendToBuffer, flushNothing);
    if (!writeRows(handle.png, handle.info, width, height, rgb, &rows)) return {};
    return std::move(out.bytes);
}

}  // namespace

ByteBuffer encodePng(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint32_t> pixels, const PngOptions& options) {
    if (width == 0 || height == 0 || pixels.size() != std::uint64_t{width} * height) return {};
    try {
        if (options.effort == PngEffort::Small)
            return detail::encodeSmallPng(width, height, pixels, options.opaque,
                                          options.transparentPalette);
        if (options.opaque && !std::all_of(pixels.begin(), pixels.end(),
                                           [](std::uint32_t p) { return p >> 24 == 0xFF; }))
            return {};
        return encodeFastPng(width, height, pixels, options.opaque);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace icogen::icon
