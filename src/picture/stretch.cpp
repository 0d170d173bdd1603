#include <algorithm>
#include <cmath>
#include <vector>

#include "picture/picture.h"

namespace icogen::picture {
namespace {

struct Tap {
    std::uint32_t index;
    double weight;
};

// For each destination index along one axis, the source indices it takes and their weights, for
// the source span [begin, begin + length) of an axis `src` pixels long.
// Shrinking (or keeping the size): the area each source pixel covers of the destination pixel.
// Enlarging: the one source pixel under the destination pixel's centre, so a symmetric picture
// stays symmetric (3 pixels across 32 become 11 + 10 + 11, not 11 + 11 + 10).
std::vector<std::vector<Tap>> axisTaps(std::uint32_t src, std::uint32_t dst, double begin,
                                       double length) {
    std::vector<std::vector<Tap>> taps(dst);
    const bool whole = begin == 0 && length == src;
    if (dst > length) {
        for (std::uint32_t i = 0; i < dst; ++i) {
            std::uint32_t s = 0;
            if (whole) {
                // The centre i + 1/2 of the destination pixel, mapped back: (2i + 1) * src /
                // (2 dst), in integers.
                s = static_cast<std::uint32_t>((std::uint64_t{2} * i + 1) * src /
                                               (2 * std::uint64_t{dst}));
            } else {
                const double centre = begin + (i + 0.5) * length / dst;
                s = static_cast<std::uint32_t>(
                    std::clamp(std::floor(centre), 0.0, static_cast<double>(src - 1)));
            }
            taps[i].push_back({s, 1.0});
        }
        return taps;
    }
    const double scale = length / dst;
    for (std::uint32_t i = 0; i < dst; ++i) {
        const double from = begin + i * scale;
        const double to = begin + (i + 1) * scale;
        auto first = static_cast<std::uint32_t>(std::floor(from));
        for (std::uint32_t s = first; s < src && s < to; ++s) {
            const double covered = std::min<double>(to, s + 1.0) - std::max<double>(from, s);
            if (covered > 1e-12) taps[i].push_back({s, covered});
        }
        // A span ending within rounding of a pixel edge may leave no tap: take the pixel it
        // lies in.
        if (taps[i].empty()) taps[i].push_back({std::min(first, src - 1), 1.0});
    }
    return taps;
}

}  // namespace

std::vector<std::uint32_t> stretchArea(const Picture& picture, std::uint32_t dw, std::uint32_t dh) {
    return stretchRegion(
        picture,
        {0, 0, static_cast<double>(picture.pixelWidth), static_cast<double>(picture.pixelHeight)},
        dw, dh);
}

std::vector<std::uint32_t> stretchRegion(const Picture& picture, const PixelRegion& region,
                                         std::uint32_t dw, std::uint32_t dh) {
    const std::uint32_t sw = picture.pixelWidth;
    const std::uint32_t sh = picture.pixelHeight;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || picture.pixels.size() < std::uint64_t{sw} * sh)
        return {};
    // The region must lie within the pixels (NaN fails these tests too).
    if (!(region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0 &&
          region.x + region.width <= sw && region.y + region.height <= sh))
        return {};

    const auto xTaps = axisTaps(sw, dw, region.x, region.width);
    const auto yTaps = axisTaps(sh, dh, region.y, region.height);

    // Horizontal pass into premultiplied rows, one source row at a time as the vertical taps
    // need them; the vertical pass accumulates into the destination row.
    struct Acc {
        double a = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Acc> rowCache(dw);
    std::vector<std::uint32_t> out(std::size_t{dw} * dh);
    std::vector<Acc> acc(dw);
    std::int64_t cachedRow = -1;

    for (std::uint32_t y = 0; y < dh; ++y) {
        std::fill(acc.begin(), acc.end(), Acc{});
        double wsum = 0;
        for (const Tap& ty : yTaps[y]) {
            if (static_cast<std::int64_t>(ty.index) != cachedRow) {
                const std::uint32_t* src = picture.pixels.data() + std::size_t{ty.index} * sw;
                for (std::uint32_t x = 0; x < dw; ++x) {
                    Acc h;
                    double hw = 0;
                    for (const Tap& tx : xTaps[x]) {
                        const std::uint32_t p = src[tx.index];
                        const double a = (p >> 24) / 255.0;
                        h.a += a * tx.weight;
                        h.r += ((p >> 16) & 0xFF) * a * tx.weight;
                        h.g += ((p >> 8) & 0xFF) * a * tx.weight;
                        h.b += (p & 0xFF) * a * tx.weight;
                        hw += tx.weight;
                    }
                    h.a /= hw;
                    h.r /= hw;
                    h.g /= hw;
                    h.b /= hw;
                    rowCache[x] = h;
                }
                cachedRow = ty.index;
            }
            for (std::uint32_t x = 0; x < dw; ++x) {
                acc[x].a += rowCache[x].a * ty.weight;
                acc[x].r += rowCache[x].r * ty.weight;
                acc[x].g += rowCache[x].g * ty.weight;
                acc[x].b += rowCache[x].b * ty.weight;
            }
            wsum += ty.weight;
        }
        for (std::uint32_t x = 0; x < dw; ++x) {
            const double a = acc[x].a / wsum;
            auto channel = [&](double premultiplied) {
                if (acc[x].a <= 0) return 0u;
                const double v = premultiplied / acc[x].a;
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            const auto alpha =
                static_cast<std::uint32_t>(std::lround(std::clamp(a * 255.0, 0.0, 255.0)));
            out[std::size_t{y} * dw + x] =
                alpha << 24 | channel(acc[x].r) << 16 | channel(acc[x].g) << 8 | channel(acc[x].b);
        }
    }
    return out;
}

}  // namespace icogen::picture
