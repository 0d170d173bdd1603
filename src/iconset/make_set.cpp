/*
 * Makes the bytes of every planned file of an icon set. makeSet collects the distinct image keys
 * of the whole plan and draws each once. Plain keys whose side has its own source picture are
 * drawn first, on the calling thread. The rest come from the main picture, spread over the cores,
 * largest side first, and encoded as PNG where storedAsPng says a file needs it. Once the Images
 * map is complete and only read, assembleFile builds each file on all cores. Any failure leaves
 * the file list empty and sets the failure, with memory errors reported as TooLarge.
 */
#include "iconset/make_set.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

#include "convert/picture_source.h"
#include "icon/icns.h"
#include "icon/modern_icon.h"
#include "icon/png_image.h"
#include "iconset/parallel.h"
#include "picture/svg.h"

namespace icogen::iconset {
namespace {

using picture::Failure;

// One image of the set: its pixels, and its PNG file when a file of the set stores it as PNG.
struct Image {
    // Always filled for a drawn image; png stays empty unless storedAsPng was true for its key.
    std::vector<std::uint32_t> pixels;
    ByteBuffer png;
};
using Images = std::map<ImageKey, Image>;

// Whether some file stores the image as a PNG: a PNG file, or an .icns entry (from 32 up).
bool storedAsPng(const ImageKey& key, const std::vector<PlannedFile>& plan) {
    // Scans the whole plan for each key; Ico, Svg and Text files never make an image PNG.
    for (const PlannedFile& f : plan) {
        if (f.kind != FileKind::Png && f.kind != FileKind::Icns) continue;
        for (const ImageKey& k : f.images)
            if (k == key && (f.kind == FileKind::Png || key.side >= 32)) return true;
    }
    return false;
}

// The image drawn, and encoded as PNG when `png`: as small as the encoder makes it, without alpha
// where the layout has none. Empty pixels when it cannot be made.
convert::DrawnPixels drawAndEncode(convert::PictureSource& source, const ImageKey& key, bool png,
                                   const Look& look, ByteBuffer& encoded) {
    convert::DrawnPixels drawn = drawLayout(source, key.layout, key.side, look);
    // Empty pixels mean failure: drawn is returned as it is, so its failure and detail pass up to
    // makeSet.
    if (drawn.pixels.empty() || !png) return drawn;
    encoded = icon::encodePng(key.side, key.side, drawn.pixels,
                              {icon::PngEffort::Small, isOpaque(key.layout)});
    // An empty PNG counts as a memory failure, and the pixels are dropped so the caller sees it.
    if (encoded.empty()) return {{}, Failure::TooLarge, "out of memory"};
    return drawn;
}

// A file's bytes from its images; empty when it cannot be made (memory, the encoders).
ByteBuffer assembleFile(const PlannedFile& file, const Images& images,
                        std::span<const std::uint8_t> svgText) {
    switch (file.kind) {
        case FileKind::Png:
            // A Png file holds exactly one key (see png() in set_plan.cpp), whose PNG storedAsPng
            // made sure exists; images.at throws if the key were absent.
            return images.at(file.images.front()).png;
        case FileKind::Ico: {
            std::vector<icon::IconImage> list;
            for (const ImageKey& key : file.images)
                list.push_back({key.side, images.at(key).pixels});
            return icon::writeModernIcon(list).bytes;
        }
        case FileKind::Icns: {
            std::vector<icon::IconImage> list;
            // Kept parallel to list; the entry is empty for sides below 32, which were drawn
            // without a PNG.
            std::vector<ByteBuffer> pngs;
            for (const ImageKey& key : file.images) {
                list.push_back({key.side, images.at(key).pixels});
                pngs.push_back(images.at(key).png);
            }
            return icon::writeIcns(list, pngs).bytes;
        }
        // Svg and Text bytes may be empty without failing; makeSet leaves them out of its failure
        // check.
        case FileKind::Svg:
            return ByteBuffer(svgText.begin(), svgText.end());
        case FileKind::Text:
            return ByteBuffer(file.text.begin(), file.text.end());
    }
    // Reached only for a kind outside the switch; the empty result then counts as a failure.
    return {};
}

}  // namespace

MadeSet makeSet(const std::vector<PlannedFile>& plan, const SetInput& input) {
    MadeSet made;
    // Every image once.
    std::vector<ImageKey> keys;
    // Overlapping keys, such as Plain 16 in both the Windows .ico and the favicon, collapse after
    // sort and unique into one drawing.
    for (const PlannedFile& f : plan) keys.insert(keys.end(), f.images.begin(), f.images.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::uint32_t largest = 0;
    // Stays 0 when the plan has no images; the same value is given to every PictureSource built
    // here.
    for (const ImageKey& key : keys) largest = std::max(largest, key.side);

    try {
        convert::PictureSource main(input.picture, largest, input.fit, input.limits);
        // Keyed by side; a side given twice would keep only its last picture.
        std::map<std::uint32_t, std::unique_ptr<convert::PictureSource>> own;
        for (const SideSource& s : input.sources)
            own[s.side] =
                std::make_unique<convert::PictureSource>(s.bytes, s.side, input.fit, input.limits);
        Images images;
        std::vector<ImageKey> mainKeys;
        // The images of the --source pictures first, here: small, and each its own picture.
        for (const ImageKey& key : keys) {
            // Only Plain keys use a side's own picture; an AppleGrid or other layout at the same
            // side still comes from the main picture.
            const auto mine = key.layout == Layout::Plain ? own.find(key.side) : own.end();
            if (mine == own.end()) {
                mainKeys.push_back(key);
                continue;
            }
            Image& image = images[key];
            convert::DrawnPixels drawn =
                drawAndEncode(*mine->second, key, storedAsPng(key, plan), input.look, image.png);
            if (drawn.pixels.empty()) {
                made.failure = drawn.failure;
                made.detail = drawn.detail;
                // Set only here, so a failure without failedSource always concerns the main
                // picture.
                made.failedSource = key.side;
                return made;
            }
            image.pixels = std::move(drawn.pixels);
        }
        // The main picture's on every core, the largest first, each drawn and encoded in one go: a
        // raster picture decoded once and shared, an SVG or an icon file opened once a thread.
        std::stable_sort(mainKeys.begin(), mainKeys.end(),
                         [](const ImageKey& a, const ImageKey& b) { return a.side > b.side; });
        // Zero when nothing is left for the main picture; the loop below then adds no sources and
        // forEachIndex runs no job.
        const std::size_t workers = std::min(coreCount(), mainKeys.size());
        // When the source cannot be shared, every worker past the first gets its own PictureSource
        // over the same bytes; sources[w] is the one worker w uses.
        const bool shared = main.prepareForThreads();
        std::vector<std::unique_ptr<convert::PictureSource>> extra;
        std::vector<convert::PictureSource*> sources{&main};
        for (std::size_t w = 1; w < workers; ++w) {
            if (!shared)
                extra.push_back(std::make_unique<convert::PictureSource>(input.picture, largest,
                                                                         input.fit, input.limits));
            sources.push_back(shared ? &main : extra.back().get());
        }
        // Sized beforehand, with each index written by one job only, so the workers need no lock.
        std::vector<convert::DrawnPixels> drawn(mainKeys.size());
        std::vector<ByteBuffer> pngs(mainKeys.size());
        forEachIndex(mainKeys.size(), workers, [&](std::size_t i, std::size_t worker) {
            // forEachIndex requires jobs not to throw, so any exception becomes an out-of-memory
            // failure.
            try {
                drawn[i] = drawAndEncode(*sources[worker], mainKeys[i],
                                         storedAsPng(mainKeys[i], plan), input.look, pngs[i]);
            } catch (const std::exception&) {
                drawn[i] = {{}, Failure::TooLarge, "out of memory"};
            }
        });
        // Results are checked in mainKeys order, so the failure reported is the largest failing
        // side.
        for (std::size_t i = 0; i < mainKeys.size(); ++i) {
            if (drawn[i].pixels.empty()) {
                made.failure = drawn[i].failure;
                made.detail = drawn[i].detail;
                return made;
            }
            // The map is written only after all workers have joined, and not again once the files
            // are assembled in parallel.
            images[mainKeys[i]] = {std::move(drawn[i].pixels), std::move(pngs[i])};
        }

        std::vector<std::uint8_t> svg;
        // The SVG text is read only when the plan has an Svg file; failing to read it fails the
        // whole set.
        if (std::any_of(plan.begin(), plan.end(),
                        [](const PlannedFile& f) { return f.kind == FileKind::Svg; })) {
            auto text = picture::svgText(input.picture);
            if (!text) {
                made.failure = text.failure;
                made.detail = text.detail;
                return made;
            }
            svg = std::move(*text);
        }

        std::vector<MadeFile> files(plan.size());
        // Atomic because any worker may set it.
        std::atomic<bool> failed{false};
        forEachIndex(plan.size(), coreCount(), [&](std::size_t i, std::size_t) {
            try {
                files[i] = {plan[i].path, assembleFile(plan[i], images, svg)};
                const FileKind kind = plan[i].kind;
                // Text and Svg files may be empty legitimately; an empty image file means an
                // encoder or memory failure.
                if (files[i].bytes.empty() && kind != FileKind::Text && kind != FileKind::Svg)
                    failed = true;
            } catch (const std::exception&) {
                failed = true;
            }
        });
        if (failed) {
            // This failure has no detail and no failedSource.
            made.failure = Failure::TooLarge;
            return made;
        }
        made.files = std::move(files);
    } catch (const std::bad_alloc&) {
        made.failure = Failure::TooLarge;
    } catch (const std::length_error&) {
        made.failure = Failure::TooLarge;
    }
    // On every failure path files stays empty, as MadeSet promises.
    return made;
}

}  // namespace icogen::iconset
