// A progressive JPEG shown at 1/8 of its size needs nothing but the DC coefficient of each
// 8 x 8 block: that is the block's average. libjpeg would hold every coefficient of the whole
// picture in memory (2 bytes a sample: over 130 MiB for a 24-megapixel photo) and decode every
// scan. This decoder reads only the DC scans (first pass and refinements), skips the AC scans
// unread, and keeps one 16-bit value a block.
//
// Hand-written because libjpeg reads a progressive picture only into a buffer of all its
// coefficients (buffered-image mode too), however small it is wanted. The files that need it are
// progressive photos wanted small: the progressive 6000 x 4000 picture of bench/decode_bench.cpp
// at 84 pixels, any progressive camera or web photo converted to an icon, and in the tests
// tests/data/corpus/image-rs/images/jpg/progressive/test.jpg wanted at 3 pixels or less.
//
// It handles Huffman-coded progressive files with 8-bit samples, grey, YCbCr or RGB, and
// whole-number sampling ratios; the caller checks that with libjpeg's header reading first and
// uses libjpeg for the rest. Luma and every full-resolution channel come out exactly as libjpeg's
// 1/8 decode gives them; a subsampled chroma channel is its block averages repeated over the pixels
// it covers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "picture/picture.h"

namespace icogen::picture::detail {

struct DcComponent {
    int id = 0;
    int h = 1, v = 1;  // sampling factors, 1 to 4
    int quantTable = 0;
};

enum class DcColour : std::uint8_t { Grey, YCbCr, Rgb };

struct DcFrame {
    std::uint32_t width = 0, height = 0;
    std::vector<DcComponent> components;  // 1 or 3
    DcColour colour = DcColour::YCbCr;
};

// Whether the frame is one this decoder reads (sampling ratios, component count).
bool dcDecodable(const DcFrame& frame);

// Output rows of ceil(width / 8) pixels, ceil(height / 8) of them, 4 bytes a pixel: the bytes
// of opaque 0xAARRGGBB values. `rowBuffer(y)` gives where row y goes, `rowDone(y)` is called
// once it is there.
struct DcRowSink {
    std::function<std::uint8_t*(std::uint32_t y)> rowBuffer;
    std::function<void(std::uint32_t y)> rowDone;
};

// A file with more scans than this is taken as corrupt, here and by libjpeg: every scan of a
// progressive picture walks the whole coefficient buffer, so thousands of tiny scans would take
// minutes.
inline constexpr int kMaxScans = 256;

// The frame of a progressive JPEG as libjpeg reads its header (in jpeg.cpp), checked against the
// limits: Unsupported for a file this decoder does not read (baseline, arithmetic coding,
// 12-bit samples, CMYK, sampling ratios it does not take). decodeJpeg makes this choice itself;
// this is for callers that want the DC-only decode whatever the picture, such as the tests and
// the fuzz target.
Result<DcFrame> readDcFrame(std::span<const std::uint8_t> file, const Limits& limits);

// `file` is the whole JPEG file; `maxScans` bounds the number of scans read. Corrupt also when
// the data runs out before the first whole row of blocks of a DC scan.
Check decodeProgressiveDc(std::span<const std::uint8_t> file, const DcFrame& frame, int maxScans,
                          const DcRowSink& sink);

}  // namespace icogen::picture::detail
