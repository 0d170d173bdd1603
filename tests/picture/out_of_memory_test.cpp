// Running out of memory while decoding: every C++ allocation a decode makes is made to fail in
// turn, in every decoder and through every public call, and each time the call answers
// TooLarge, throws nothing and leaks nothing (the leak checker runs over this program). The
// allocations of libpng, libjpeg, giflib, zlib and librsvg go through malloc and are left alone:
// those libraries report their own failures.
//
// The failures come from this program's own operator new, which hands every other allocation
// to the one it replaces (the sanitizer's, or the standard library's).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "icon/icns.h"
#include "picture/corpus.h"
#include "picture/icon_directory.h"
#include "picture/picture.h"
#include "picture/svg.h"
#include "picture/text_fixtures.h"

namespace {

// Allocations until the one that fails (0: the next), or -1 when none is to fail.
thread_local long allocationsUntilFailure = -1;
thread_local long allocationsSeen = 0;
thread_local bool allocationFailed = false;

using NewFunction = void* (*)(std::size_t);

NewFunction replaced(const char* symbol) {
    auto* next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, symbol));
    if (!next) std::abort();
    return next;
}

void* allocate(std::size_t size, NewFunction next) {
    ++allocationsSeen;
    if (allocationsUntilFailure == 0) {
        allocationsUntilFailure = -1;
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (allocationsUntilFailure > 0) --allocationsUntilFailure;
    return next(size);
}

static_assert(sizeof(std::size_t) == 8, "the mangled names below are those of a 64-bit size_t");

}  // namespace

void* operator new(std::size_t size) {
    static const NewFunction next = replaced("_Znwm");
    return allocate(size, next);
}

void* operator new[](std::size_t size) {
    static const NewFunction next = replaced("_Znam");
    return allocate(size, next);
}

namespace icogen::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// How one call ended, without allocating.
struct Outcome {
    bool succeeded = false;
    Failure failure = Failure::NotAPicture;
};

template <typename R>
Outcome outcomeOf(const R& result) {
    return {static_cast<bool>(result), result.failure};
}

struct OutOfMemoryCase {
    std::string name;
    std::function<Bytes()> bytes;
    // The call under test, over the bytes.
    std::function<Outcome(const Bytes&)> call;
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) {
    *os << c.name;
}

std::function<Bytes()> corpusFile(const std::string& path) {
    return [path] { return corpus::readFile(corpus::inRepo().root / path); };
}

using fixtures::bytesOf;
using fixtures::gzip;

const std::string kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\">"
    "<rect width=\"12\" height=\"12\" fill=\"#c00\"/></svg>";

// An .icns file with run-length images (16, 32) and PNG images (32, 64).
Bytes icnsFile() {
    std::vector<icon::IcnsImage> images;
    for (const std::uint32_t side : {16u, 32u, 64u}) {
        icon::IcnsImage im{side, std::vector<std::uint32_t>(std::size_t{side} * side)};
        for (std::uint32_t i = 0; i < im.pixels.size(); ++i)
            im.pixels[i] = 0x80000000u | (i * 2654435761u) >> 8;
        images.push_back(std::move(im));
    }
    return icon::writeIcns(images).bytes;
}

std::function<Outcome(const Bytes&)> decodeAt(std::uint32_t sizeHint, bool trueAlpha = false) {
    return [sizeHint, trueAlpha](const Bytes& bytes) {
        DecodeOptions options;
        options.sizeHint = sizeHint;
        options.trueAlpha = trueAlpha;
        return outcomeOf(decodePicture(bytes, options));
    };
}

std::function<Outcome(const Bytes&)> decodeEntry(std::uint32_t index, std::uint32_t sizeHint) {
    return [index, sizeHint](const Bytes& bytes) {
        DecodeOptions options;
        options.sizeHint = sizeHint;
        return outcomeOf(decodeIconEntry(bytes, index, options));
    };
}

Outcome listEntries(const Bytes& bytes) {
    return outcomeOf(listIconEntries(bytes));
}

Outcome openSvg(const Bytes& bytes) {
    return outcomeOf(SvgDocument::open(bytes));
}

class OutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, AnyFailedAllocationIsTooLarge) {
    const OutOfMemoryCase& c = GetParam();
    const Bytes bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    // Once as it is, which also makes whatever is made once per program; then counting.
    ASSERT_TRUE(c.call(bytes).succeeded) << "the call works with memory to spare";
    allocationsSeen = 0;
    const Outcome counted = c.call(bytes);
    const long allocations = allocationsSeen;
    ASSERT_TRUE(counted.succeeded);
    ASSERT_GT(allocations, 0) << "the call allocates nothing the test can make fail";

    for (long n = 0; n < allocations; ++n) {
        allocationFailed = false;
        allocationsUntilFailure = n;
        Outcome outcome;
        try {
            outcome = c.call(bytes);
        } catch (...) {
            allocationsUntilFailure = -1;
            ADD_FAILURE() << "allocation " << n << " of " << allocations << ": thrown out";
            continue;
        }
        allocationsUntilFailure = -1;
        ASSERT_TRUE(allocationFailed) << "allocation " << n << " of " << allocations;
        EXPECT_FALSE(outcome.succeeded) << "allocation " << n << " of " << allocations;
        EXPECT_EQ(outcome.failure, Failure::TooLarge)
            << "allocation " << n << " of " << allocations << ": " << failureName(outcome.failure);
    }
    // Nothing is stuck: the call works again.
    EXPECT_TRUE(c.call(bytes).succeeded);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDecoder, OutOfMemory,
    ::testing::Values(
        OutOfMemoryCase{"Bmp", corpusFile("pillow/bmp/g/rgb24.bmp"), decodeAt(0)},
        OutOfMemoryCase{"BmpRle8Reduced", corpusFile("pillow/bmp/g/pal8rle.bmp"), decodeAt(16)},
        OutOfMemoryCase{"BmpAlphaTrueAlpha", corpusFile("pillow/bmp/q/rgba32.bmp"),
                        decodeAt(16, true)},
        OutOfMemoryCase{"Jpeg", corpusFile("libjpeg-turbo/testorig.jpg"), decodeAt(0)},
        OutOfMemoryCase{"JpegReduced", corpusFile("libjpeg-turbo/testorig.jpg"), decodeAt(16)},
        OutOfMemoryCase{"JpegTurnedByExif", corpusFile("pillow/hopper_orientation_6.jpg"),
                        decodeAt(0)},
        OutOfMemoryCase{"JpegCmyk", corpusFile("pillow/pil_sample_cmyk.jpg"), decodeAt(16)},
        // Wanted at 1/8: the DC-only decoder.
        OutOfMemoryCase{"JpegProgressiveDcOnly",
                        corpusFile("image-rs/images/jpg/progressive/test.jpg"), decodeAt(3)},
        OutOfMemoryCase{"JpegProgressive", corpusFile("image-rs/images/jpg/progressive/test.jpg"),
                        decodeAt(0)},
        OutOfMemoryCase{"Png", corpusFile("pngsuite/png/basn6a08.png"), decodeAt(0)},
        OutOfMemoryCase{"PngReduced", corpusFile("pngsuite/png/basn2c08.png"), decodeAt(8)},
        OutOfMemoryCase{"PngInterlaced", corpusFile("pngsuite/png/basi2c08.png"), decodeAt(8)},
        OutOfMemoryCase{"Gif", corpusFile("gdk-pixbuf/aero.gif"), decodeAt(0)},
        OutOfMemoryCase{"GifReduced", corpusFile("gdk-pixbuf/aero.gif"), decodeAt(8)},
        OutOfMemoryCase{"GifInterlaced", corpusFile("pillow/hopper_resized.gif"), decodeAt(0)},
        // LZW code size 11, which giflib refuses: the decoder's own LZW reader.
        OutOfMemoryCase{"GifWideCodes", corpusFile("pillow/issue_2811.gif"), decodeAt(0)},
        OutOfMemoryCase{"IcoBitmap", corpusFile("image-rs/images/ico/images/bmp-32bpp-alpha.ico"),
                        decodeAt(0)},
        OutOfMemoryCase{"IcoPng", corpusFile("mozilla-ico/png/2png.ico"), decodeAt(16)},
        OutOfMemoryCase{"Cur", corpusFile("pillow/deerstalker.cur"), decodeAt(0)},
        OutOfMemoryCase{"IcnsRunLength", icnsFile, decodeAt(16)},
        OutOfMemoryCase{"IcnsPng", icnsFile, decodeAt(0)},
        OutOfMemoryCase{"Pcx", corpusFile("image-extras/pcx/256-palette.pcx"), decodeAt(0)},
        OutOfMemoryCase{"Svg", [] { return bytesOf(kSvg); }, decodeAt(0)},
        OutOfMemoryCase{"SvgGzip", [] { return gzip(bytesOf(kSvg)); }, decodeAt(16)},
        // The other public calls.
        OutOfMemoryCase{"IconEntry", corpusFile("mozilla-ico/png/2png.ico"), decodeEntry(1, 0)},
        OutOfMemoryCase{"IconEntries", corpusFile("pillow/deerstalker.cur"), listEntries},
        OutOfMemoryCase{"IcnsEntry", icnsFile, decodeEntry(1, 0)},
        OutOfMemoryCase{"IcnsEntries", icnsFile, listEntries},
        OutOfMemoryCase{"SvgOpen", [] { return gzip(bytesOf(kSvg)); }, openSvg},
        OutOfMemoryCase{"SvgRender", [] { return bytesOf(kSvg); },
                        [](const Bytes& bytes) {
                            // Opened before the failures start, and not counted: only the
                            // rendering fails.
                            const long armed = allocationsUntilFailure, seen = allocationsSeen;
                            allocationsUntilFailure = -1;
                            const SvgOpenResult svg = SvgDocument::open(bytes);
                            allocationsUntilFailure = armed;
                            allocationsSeen = seen;
                            if (!svg) return outcomeOf(svg);
                            return outcomeOf(svg.document->render(30, 20));
                        }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace icogen::picture
