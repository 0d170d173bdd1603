// libFuzzer target over the DC-only JPEG decoder, which reads a progressive picture at 1/8 from
// its DC scans alone. decodePicture takes that path only for some pictures (wanted at 1/8, and
// either sampled so that it gives libjpeg's pixels exactly, or large), so this target calls it
// directly: libjpeg reads the header as decodeJpeg does, anything that is not a progressive
// picture the decoder reads is turned away there, and the rest goes to the DC-only decoder
// whatever its size or sampling. The whole input is the file. Every picture that comes back must
// fill its rows exactly once each, with opaque pixels, or the target stops with the broken
// promise named.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "picture/decoders.h"
#include "picture/jpeg/jpeg_dc.h"

namespace {

using namespace icogen::picture;

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "the DC-only decoder broke a promise: %s\n", promise);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    // Turn away what is not a progressive JPEG before libjpeg looks: SOI, then an SOF2 somewhere.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    bool progressive = false;
    for (std::size_t i = 2; i + 1 < size && !progressive; ++i)
        progressive = data[i] == 0xFF && data[i + 1] == 0xC2;
    if (!progressive) return 0;

    // The usual limits hold: the DC-only decoder keeps 2 bytes a block, 1/32 of a byte a pixel,
    // so even the largest picture they allow fits the fuzzer's memory.
    const Limits limits;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> done;
    std::uint32_t width = 0, height = 0;
    const Check decoded = detail::runGuarded([&]() -> Check {
        const Result<detail::DcFrame> frame = detail::readDcFrame(file, limits);
        if (!frame) return fail(frame.failure);
        if (!detail::dcDecodable(*frame)) broken("readDcFrame gives only decodable frames");
        width = static_cast<std::uint32_t>((std::uint64_t{frame->width} + 7) / 8);
        height = static_cast<std::uint32_t>((std::uint64_t{frame->height} + 7) / 8);
        out.assign(std::size_t{width} * height * 4, 0);
        done.assign(height, 0);
        std::uint32_t next = 0;
        const detail::DcRowSink sink{[&](std::uint32_t y) {
                                         if (y != next || y >= height)
                                             broken("rows are asked for top-down, once each");
                                         return out.data() + std::size_t{y} * width * 4;
                                     },
                                     [&](std::uint32_t y) {
                                         if (y != next)
                                             broken("a row is done after it was asked for");
                                         done[y] = 1;
                                         ++next;
                                     }};
        return detail::decodeProgressiveDc(file, *frame, detail::kMaxScans, sink);
    });
    if (!decoded) return 0;
    for (std::uint32_t y = 0; y < height; ++y)
        if (!done[y]) broken("a decoded picture has every row");
    // Every pixel is opaque; reading them all also shows a buffer cut short.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::uint32_t argb = 0;
        std::memcpy(&argb, out.data() + i, 4);
        if (argb >> 24 != 0xFF) broken("every pixel is opaque");
    }
    return 0;
}
