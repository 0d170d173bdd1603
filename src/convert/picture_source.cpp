/*
 * Serves one picture's bytes as square icon images, measured shapes and drawn regions. Each
 * decode, parse or measurement is cached on first need, failures included. The constructor sniffs
 * the kind. imageFor sends an SVG to fromSvg, which renders every request from vector data. Every
 * other kind goes through rasterFor, which decodes a raster once or picks and decodes icon-file
 * entries per side. shape and drawRegion both use the SVG document or the picture rasterFor gives
 * for largest_, so a region found by shape addresses the same content when drawn.
 */
#include "convert/picture_source.h"

#include <algorithm>
#include <cmath>

namespace icogen::convert {
namespace {

using picture::DecodeResult;
using picture::Failure;
using picture::Fit;
using picture::Picture;
using picture::PixelRegion;

// How many images of an icon file (ICO, CUR, .icns) are tried for one size before giving up.
constexpr std::size_t kMaxEntryTries = 16;

// The long side an SVG is rendered at to find its visible content.
constexpr std::uint32_t kSvgProbeSide = 1024;

// Copies a failure's reason and detail into a result with no pixels, the form every drawing path
// uses to report failure.
DrawnPixels failed(const picture::Failed& why) {
    return {{}, why.reason, why.detail};
}

// The bounding box and reach of the visible pixels of `pixels` (w x h), in units where a pixel
// is `unitX` x `unitY` wide and high.
PictureShape measure(const std::vector<std::uint32_t>& pixels, std::uint32_t w, std::uint32_t h,
                     double unitX, double unitY) {
    // Works in two passes. The first finds each row's leftmost and rightmost pixel with alpha of
    // at least kVisibleAlpha, and their bounding box. The second takes, over the visible rows, the
    // farthest corner of any row's span from the box centre. Example with units of 1: in a 4 x 4
    // picture whose only visible pixels are columns 1 and 2 of row 1, visible is {1, 1, 2, 1}, the
    // centre is (2, 1.5), dx is 1, dy is 0.5 and reach is about 1.118.
    PictureShape s;
    s.width = w * unitX;
    s.height = h * unitY;
    s.opaque = std::all_of(pixels.begin(), pixels.end(),
                           [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    // The leftmost and rightmost visible pixel of every row.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans(h, {-1, -1});
    // left and top start past the far edge, and right and bottom at -1, so the first visible row
    // sets all four; right still at -1 means nothing was visible.
    std::int64_t left = w, right = -1, top = h, bottom = -1;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.data() + std::size_t{y} * w;
        std::int64_t first = -1, last = -1;
        for (std::uint32_t x = 0; x < w; ++x) {
            if ((row[x] >> 24) < kVisibleAlpha) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        spans[y] = {first, last};
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min<std::int64_t>(top, y);
        bottom = y;
    }
    if (right < 0) return s;  // nothing visible
    s.visible = {left * unitX, top * unitY, (right + 1 - left) * unitX, (bottom + 1 - top) * unitY};
    const double cx = s.visible.x + s.visible.width / 2;
    const double cy = s.visible.y + s.visible.height / 2;
    double reach2 = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        if (spans[y].first < 0) continue;
        // A row reaches from its top edge y to its bottom edge y + 1, and its span from the left
        // edge of its first pixel to the right edge of its last, so distances are measured to
        // pixel corners, not pixel centres.
        const double dy = std::max(std::abs(y * unitY - cy), std::abs((y + 1) * unitY - cy));
        const double dx = std::max(std::abs(spans[y].first * unitX - cx),
                                   std::abs((spans[y].second + 1) * unitX - cx));
        reach2 = std::max(reach2, dx * dx + dy * dy);
    }
    s.reach = std::sqrt(reach2);
    return s;
}

// `region` (declared units) of a decoded picture drawn onto w x h pixels; transparent where the
// region lies outside the picture.
DrawnPixels drawRasterRegion(const Picture& p, const PixelRegion& region, std::uint32_t w,
                             std::uint32_t h) {
    DrawnPixels out;
    if (w == 0 || h == 0 || !(region.width > 0 && region.height > 0) || p.width == 0 ||
        p.height == 0)
        return out;
    // From here on the result has w x h pixels, transparent wherever no picture pixel is copied,
    // including when the region misses the picture entirely.
    out.pixels.assign(std::size_t{w} * h, 0);
    // sx and sy turn declared units into source pixels, so rx, ry, rw and rh are the region in
    // source pixels.
    const double sx = static_cast<double>(p.pixelWidth) / p.width;
    const double sy = static_cast<double>(p.pixelHeight) / p.height;
    const double rx = region.x * sx, ry = region.y * sy;
    const double rw = region.width * sx, rh = region.height * sy;
    // The destination pixels the picture covers, its edges rounded to whole pixels.
    auto edge = [](double at, std::uint32_t size) {
        return static_cast<std::uint32_t>(std::clamp(std::round(at), 0.0, double(size)));
    };
    // Source column u lands at destination (u - rx) * w / rw, so x0 and x1 are where the picture's
    // left and right edges land. Example: a 100 x 100 picture with region {-50, 0, 200, 100} and w
    // = h = 64 gives x0 = 16, x1 = 48, y0 = 0 and y1 = 64.
    const std::uint32_t x0 = edge(-rx * w / rw, w), x1 = edge((p.pixelWidth - rx) * w / rw, w);
    const std::uint32_t y0 = edge(-ry * h / rh, h), y1 = edge((p.pixelHeight - ry) * h / rh, h);
    if (x1 <= x0 || y1 <= y0) return out;
    // The part of the picture that lands there.
    const double u0 = std::clamp(rx + x0 * rw / w, 0.0, double(p.pixelWidth));
    const double u1 = std::clamp(rx + x1 * rw / w, 0.0, double(p.pixelWidth));
    const double v0 = std::clamp(ry + y0 * rh / h, 0.0, double(p.pixelHeight));
    const double v1 = std::clamp(ry + y1 * rh / h, 0.0, double(p.pixelHeight));
    if (!(u1 > u0 && v1 > v0)) return out;
    const std::vector<std::uint32_t> part =
        picture::stretchRegion(p, {u0, v0, u1 - u0, v1 - v0}, x1 - x0, y1 - y0);
    if (part.empty()) return failed(picture::fail(Failure::TooLarge));
    for (std::uint32_t y = y0; y < y1; ++y)
        std::copy_n(part.begin() + std::size_t{y - y0} * (x1 - x0), x1 - x0,
                    out.pixels.begin() + std::size_t{y} * w + x0);
    return out;
}

// A picture whose alpha means nothing is meant opaque: alpha 255 everywhere, once.
void makeOpaqueUnlessMeaningful(Picture& p) {
    if (p.alphaMeaningful) return;
    for (std::uint32_t& px : p.pixels) px |= 0xFF000000u;
}

}  // namespace

PictureSource::PictureSource(std::span<const std::uint8_t> bytes, std::uint32_t largest, Fit fit,
                             const picture::Limits& limits)
    : bytes_(bytes), largest_(largest), fit_(fit), limits_(limits) {
    // kind_ stays empty for bytes of no known kind, and every later request then fails with
    // NotAPicture.
    kind_ = picture::sniffKind(bytes);
}

DrawnPixels PictureSource::imageFor(std::uint32_t side) {
    if (!kind_) return failed(picture::fail(Failure::NotAPicture));
    switch (*kind_) {
        case picture::Kind::Svg:
            return fromSvg(side);
        case picture::Kind::Ico:
        case picture::Kind::Cur:
        case picture::Kind::Icns:
            return fromIcon(side);
        default:
            return fromRaster(side);
    }
}

DrawnPixels PictureSource::fitted(const Picture& p, std::uint32_t side) const {
    DrawnPixels s;
    // On success, failure keeps its default, which only counts when pixels are empty.
    s.pixels = picture::fitSquare(p, side, fit_);
    if (s.pixels.empty()) s.failure = Failure::TooLarge;
    return s;
}

DrawnPixels PictureSource::fromRaster(std::uint32_t side) {
    // For a raster kind, rasterFor ignores side and returns the single decoded picture, so every
    // size is scaled from it.
    const auto raster = rasterFor(side);
    if (!raster) return failed(raster.failed());
    return fitted(**raster, side);
}

picture::Result<const picture::SvgDocument*> PictureSource::svgDocument() {
    // The open result is cached with any failure, so a bad document is parsed only once.
    // NotAPicture becomes Corrupt because the bytes were already sniffed as SVG.
    if (!svg_) {
        svg_ = picture::SvgDocument::open(bytes_);
        if (!svg_->document && svg_->failure == Failure::NotAPicture)
            svg_->failure = Failure::Corrupt;
    }
    if (!svg_->document) return svg_->failed();
    return &*svg_->document;
}

// Rendered straight at the size and shape each fit asks for: nothing is scaled afterwards.
DrawnPixels PictureSource::fromSvg(std::uint32_t side) {
    const auto opened = svgDocument();
    if (!opened) return failed(opened.failed());
    const picture::SvgDocument& doc = **opened;
    auto rendered = [](DecodeResult r) {
        if (!r) return failed(r.failed());
        return DrawnPixels{std::move(r.picture->pixels), Failure::Corrupt, {}};
    };
    switch (fit_) {
        case Fit::Stretch:
            // Stretch renders the whole document into the square, ignoring its aspect; Cover
            // renders only the region coverRegion picks from the declared size.
            return rendered(doc.render(side, side, limits_));
        case Fit::Cover:
            return rendered(
                doc.render(side, side, limits_, picture::coverRegion(doc.width(), doc.height())));
        case Fit::Contain:
            break;
    }
    // Contain renders at the placement's size, then copies those rows into a transparent side x
    // side square at the placement's offset.
    const picture::Placement place = picture::containPlacement(doc.width(), doc.height(), side);
    DecodeResult r = doc.render(place.width, place.height, limits_);
    if (!r) return failed(r.failed());
    DrawnPixels s;
    s.pixels.assign(std::size_t{side} * side, 0);
    const auto& px = r.picture->pixels;
    for (std::uint32_t y = 0; y < place.height; ++y)
        std::copy_n(px.begin() + std::size_t{y} * place.width, place.width,
                    s.pixels.begin() + (std::size_t{place.y} + y) * side + place.x);
    return s;
}

DrawnPixels PictureSource::fromIcon(std::uint32_t side) {
    // rasterFor picks the entry that serves this side, so different sides may be scaled from
    // different images.
    const auto raster = rasterFor(side);
    if (!raster) return failed(raster.failed());
    return fitted(**raster, side);
}

picture::Result<const Picture*> PictureSource::rasterFor(std::uint32_t side) {
    if (!kind_) return picture::fail(Failure::NotAPicture);
    picture::DecodeOptions options;
    // The decoder may reduce the picture while decoding, but not below the largest side served.
    options.sizeHint = largest_;
    options.limits = limits_;
    options.trueAlpha = true;
    if (*kind_ != picture::Kind::Ico && *kind_ != picture::Kind::Cur &&
        *kind_ != picture::Kind::Icns) {
        // The result is cached with any failure, so a picture that fails is not decoded again; the
        // opacity rule is applied once, here.
        if (!decoded_) {
            decoded_ = picture::decodePicture(bytes_, options);
            if (*decoded_) makeOpaqueUnlessMeaningful(*decoded_->picture);
        }
        if (!*decoded_) return decoded_->failed();
        return &*decoded_->picture;
    }
    if (!directory_) directory_ = picture::listIconEntries(bytes_);
    if (!*directory_) return directory_->failed();
    const auto order = picture::entriesForSide(directory_->entries, side);
    std::optional<picture::Failed> firstFailure;
    // At most kMaxEntryTries entries are tried, in the order entriesForSide gives. Each decode,
    // good or bad, is cached by entry index, so an entry shared by several sides is decoded once
    // and a bad one is skipped without retrying.
    for (std::size_t i = 0; i < order.size() && i < kMaxEntryTries; ++i) {
        const std::uint32_t index = order[i];
        auto found = entries_.find(index);
        if (found == entries_.end()) {
            found = entries_.emplace(index, picture::decodeIconEntry(bytes_, index, options)).first;
            if (found->second) makeOpaqueUnlessMeaningful(*found->second.picture);
        }
        if (found->second) return &*found->second.picture;
        if (!firstFailure) firstFailure = found->second.failed();
    }
    // No image was readable: the reason of the first one tried, else of the first listed.
    for (const auto& e : directory_->entries)
        if (!firstFailure && e.problem) firstFailure = picture::fail(*e.problem);
    // Corrupt when no entry was tried and none lists a problem.
    return firstFailure.value_or(picture::fail(Failure::Corrupt));
}

bool PictureSource::prepareForThreads() {
    // Unknown kinds also return false. For a raster kind, shape's call to rasterFor(largest_)
    // fills decoded_ and shape_, the only caches that imageFor, shape and drawRegion use for it.
    if (!kind_ || *kind_ == picture::Kind::Svg || *kind_ == picture::Kind::Ico ||
        *kind_ == picture::Kind::Cur || *kind_ == picture::Kind::Icns)
        return false;
    (void)shape();  // decodes too
    return true;
}

picture::Result<PictureShape> PictureSource::shape() {
    if (shape_) return *shape_;
    // An empty kind_ skips this branch and fails in rasterFor with NotAPicture.
    if (kind_ == picture::Kind::Svg) {
        const auto opened = svgDocument();
        if (!opened) return *(shape_ = opened.failed());
        const picture::SvgDocument& doc = **opened;
        // measure gets each probe pixel's size in declared units. If a 48 x 24 document were
        // placed at 1024 x 512, one pixel would be 0.046875 units wide and high.
        const picture::Placement place =
            picture::containPlacement(doc.width(), doc.height(), kSvgProbeSide);
        const DecodeResult r = doc.render(place.width, place.height, limits_);
        if (!r) return *(shape_ = r.failed());
        shape_ = measure(r.picture->pixels, place.width, place.height,
                         double(doc.width()) / place.width, double(doc.height()) / place.height);
        return *shape_;
    }
    // For an icon file, this is the entry that serves largest_.
    const auto raster = rasterFor(largest_);
    if (!raster) return *(shape_ = raster.failed());
    const Picture& p = **raster;
    shape_ = measure(p.pixels, p.pixelWidth, p.pixelHeight, double(p.width) / p.pixelWidth,
                     double(p.height) / p.pixelHeight);
    return *shape_;
}

DrawnPixels PictureSource::drawRegion(const PixelRegion& region, std::uint32_t w, std::uint32_t h) {
    if (kind_ == picture::Kind::Svg) {
        const auto opened = svgDocument();
        if (!opened) return failed(opened.failed());
        DecodeResult r = (*opened)->render(w, h, limits_, region);
        if (!r) return failed(r.failed());
        return {std::move(r.picture->pixels), Failure::Corrupt, {}};
    }
    // The picture the shape was measured on, so that regions mean the same.
    const auto raster = rasterFor(largest_);
    if (!raster) return failed(raster.failed());
    return drawRasterRegion(**raster, region, w, h);
}

}  // namespace icogen::convert
