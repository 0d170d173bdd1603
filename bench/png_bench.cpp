// PNG encoder efforts on icon-like pictures: sizes and encode times of PngEffort::Fast and
// PngEffort::Small, next to libpng at zlib level 6 without row filters (what sharp, and so the
// favicons package, writes by default), all three on the same pixels.
//
//   png_bench [--reps N] [--out DIR] PICTURE...
//
// Each picture is decoded and fitted as a modern icon's images are (contain, transparent
// around) at 192, 512 and 1024 pixels, and drawn once more at 180 pixels over white with 10%
// padding on every side, the opaque layout of an apple-touch icon; that one is also written with
// `opaque` (RGB). Prints one tab-separated line per picture, size and encoder: bytes and the
// median encode time (CPU time of this thread) of N runs. With --out, the Small files are saved
// as DIR/PICTURE-SIDE.png for comparison with other tools' files.
#include <png.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "icon/png_image.h"
#include "picture/fit.h"
#include "picture/picture.h"

namespace {

using icogen::ByteBuffer;
using Pixels = std::vector<std::uint32_t>;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// libpng, 8-bit RGBA, zlib level 6, no row filter: sharp's PNG defaults.
void append(png_structp png, png_bytep data, std::size_t n) {
    auto* out = static_cast<ByteBuffer*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
ByteBuffer referencePng(std::uint32_t side, const Pixels& pixels) {
    ByteBuffer rgba;
    rgba.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels)
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                     static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    std::vector<png_bytep> rows(side);
    for (std::uint32_t y = 0; y < side; ++y) rows[y] = rgba.data() + std::size_t{y} * side * 4;
    ByteBuffer out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The picture at `inner` pixels, drawn over white in the middle of a `side` square.
Pixels overWhite(const Pixels& fitted, std::uint32_t inner, std::uint32_t side) {
    Pixels out(std::size_t{side} * side, 0xFFFFFFFF);
    const std::uint32_t at = (side - inner) / 2;
    for (std::uint32_t y = 0; y < inner; ++y) {
        for (std::uint32_t x = 0; x < inner; ++x) {
            const std::uint32_t p = fitted[std::size_t{y} * inner + x], a = p >> 24;
            std::uint32_t mixed = 0xFF000000;
            for (const int shift : {16, 8, 0})
                mixed |= ((((p >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
            out[std::size_t{y + at} * side + x + at] = mixed;
        }
    }
    return out;
}

struct Encoder {
    const char* name;
    std::function<ByteBuffer(std::uint32_t, const Pixels&)> encode;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace icogen;
    int reps = 5;
    std::string outDir;
    std::vector<std::string> pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else {
            pictures.push_back(arg);
        }
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "usage: png_bench [--reps N] [--out DIR] PICTURE...\n");
        return 2;
    }
    const auto effort = [](icon::PngEffort e, bool opaque) {
        return [=](std::uint32_t side, const Pixels& p) {
            return icon::encodePng(side, side, p, {e, opaque});
        };
    };
    const std::vector<Encoder> plain = {{"fast", effort(icon::PngEffort::Fast, false)},
                                        {"small", effort(icon::PngEffort::Small, false)},
                                        {"level6-unfiltered", referencePng}};
    std::vector<Encoder> opaque = plain;
    opaque.push_back({"small-opaque", effort(icon::PngEffort::Small, true)});

    std::printf("picture\tlayout\tside\tencoder\tbytes\tmedian_ms\n");
    for (const std::string& path : pictures) {
        std::ifstream file(path, std::ios::binary);
        const ByteBuffer bytes((std::istreambuf_iterator<char>(file)), {});
        const std::string name = path.substr(path.find_last_of('/') + 1);
        struct Job {
            const char* layout;
            std::uint32_t side, inner;
        };
        for (const Job job : {Job{"plain", 192, 192}, Job{"plain", 512, 512},
                              Job{"plain", 1024, 1024}, Job{"opaque", 180, 144}}) {
            picture::DecodeOptions options;
            options.sizeHint = job.inner;
            options.trueAlpha = true;
            const picture::DecodeResult decoded = picture::decodePicture(bytes, options);
            if (!decoded) {
                std::fprintf(stderr, "%s: cannot decode\n", path.c_str());
                break;
            }
            Pixels pixels = picture::fitSquare(*decoded.picture, job.inner, picture::Fit::Contain);
            const bool isOpaque = job.side != job.inner;
            if (isOpaque) pixels = overWhite(pixels, job.inner, job.side);
            for (const Encoder& e : isOpaque ? opaque : plain) {
                std::vector<double> ms;
                ByteBuffer png;
                for (int r = 0; r < reps; ++r) {
                    const double start = threadMs();
                    png = e.encode(job.side, pixels);
                    ms.push_back(threadMs() - start);
                }
                std::sort(ms.begin(), ms.end());
                std::printf("%s\t%s\t%u\t%s\t%zu\t%.2f\n", name.c_str(), job.layout, job.side,
                            e.name, png.size(), ms[ms.size() / 2]);
                const bool saved = std::string(e.name) == (isOpaque ? "small-opaque" : "small");
                if (!outDir.empty() && saved) {
                    const std::string out =
                        outDir + "/" + name + "-" + std::to_string(job.side) + ".png";
                    std::ofstream(out, std::ios::binary)
                        .write(reinterpret_cast<const char*>(png.data()),
                               static_cast<std::streamsize>(png.size()));
                }
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
