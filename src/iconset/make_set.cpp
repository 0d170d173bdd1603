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
using Images = std::map<ImageKey, std::vector<std::uint32_t>>;

// A file's bytes from its images; empty when it cannot be made (memory, the encoders). PNG files
// are published as they are: as small as the encoder makes them, without alpha where the layout
// has none.
ByteBuffer encodeFile(const PlannedFile& file, const Images& images,
                      std::span<const std::uint8_t> svgText) {
    switch (file.kind) {
        case FileKind::Png: {
            const ImageKey key = file.images.front();
            return icon::encodePng(key.side, key.side, images.at(key),
                                   {icon::PngEffort::Small, isOpaque(key.layout)});
        }
        case FileKind::Ico: {
            std::vector<icon::IconImage> list;
            for (const ImageKey& key : file.images) list.push_back({key.side, images.at(key)});
            return icon::writeModernIcon(list).bytes;
        }
        case FileKind::Icns: {
            std::vector<icon::IconImage> list;
            for (const ImageKey& key : file.images) list.push_back({key.side, images.at(key)});
            return icon::writeIcns(list).bytes;
        }
        case FileKind::Svg:
            return ByteBuffer(svgText.begin(), svgText.end());
        case FileKind::Text:
            return ByteBuffer(file.text.begin(), file.text.end());
    }
    return {};
}

}  // namespace

MadeSet makeSet(const std::vector<PlannedFile>& plan, const SetInput& input) {
    MadeSet made;
    // Every image once, the largest side first so that a picture is decoded for it.
    std::vector<ImageKey> keys;
    for (const PlannedFile& f : plan) keys.insert(keys.end(), f.images.begin(), f.images.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::uint32_t largest = 0;
    for (const ImageKey& key : keys) largest = std::max(largest, key.side);

    try {
        convert::PictureSource main(input.picture, largest, input.fit, input.limits);
        std::map<std::uint32_t, std::unique_ptr<convert::PictureSource>> own;
        for (const SideSource& s : input.sources)
            own[s.side] =
                std::make_unique<convert::PictureSource>(s.bytes, s.side, input.fit, input.limits);
        Images images;
        std::vector<ImageKey> mainKeys;
        // The images of the --source pictures first, here: small, and each its own picture.
        for (const ImageKey& key : keys) {
            const auto mine = key.layout == Layout::Plain ? own.find(key.side) : own.end();
            if (mine == own.end()) {
                mainKeys.push_back(key);
                continue;
            }
            convert::DrawnPixels drawn =
                drawLayout(*mine->second, key.layout, key.side, input.look);
            if (drawn.pixels.empty()) {
                made.failure = drawn.failure;
                made.failedSource = key.side;
                return made;
            }
            images.emplace(key, std::move(drawn.pixels));
        }
        // The main picture's on every core, the largest first: a raster picture decoded once and
        // shared, an SVG or an icon file opened once a thread.
        std::reverse(mainKeys.begin(), mainKeys.end());
        const std::size_t workers = std::min(coreCount(), mainKeys.size());
        const bool shared = main.prepareForThreads();
        std::vector<std::unique_ptr<convert::PictureSource>> extra;
        std::vector<convert::PictureSource*> sources{&main};
        for (std::size_t w = 1; w < workers; ++w) {
            if (!shared)
                extra.push_back(std::make_unique<convert::PictureSource>(input.picture, largest,
                                                                         input.fit, input.limits));
            sources.push_back(shared ? &main : extra.back().get());
        }
        std::vector<convert::DrawnPixels> drawn(mainKeys.size());
        forEachIndex(mainKeys.size(), workers, [&](std::size_t i, std::size_t worker) {
            try {
                drawn[i] =
                    drawLayout(*sources[worker], mainKeys[i].layout, mainKeys[i].side, input.look);
            } catch (const std::exception&) {
                drawn[i] = {{}, Failure::TooLarge};
            }
        });
        for (std::size_t i = 0; i < mainKeys.size(); ++i) {
            if (drawn[i].pixels.empty()) {
                made.failure = drawn[i].failure;
                return made;
            }
            images.emplace(mainKeys[i], std::move(drawn[i].pixels));
        }

        std::vector<std::uint8_t> svg;
        if (std::any_of(plan.begin(), plan.end(),
                        [](const PlannedFile& f) { return f.kind == FileKind::Svg; })) {
            auto text = picture::svgText(input.picture);
            if (!text) {
                made.failure = text.failure;
                return made;
            }
            svg = std::move(*text);
        }

        std::vector<MadeFile> files(plan.size());
        std::atomic<bool> failed{false};
        forEachIndex(plan.size(), coreCount(), [&](std::size_t i, std::size_t) {
            try {
                files[i] = {plan[i].path, encodeFile(plan[i], images, svg)};
                const FileKind kind = plan[i].kind;
                if (files[i].bytes.empty() && kind != FileKind::Text && kind != FileKind::Svg)
                    failed = true;
            } catch (const std::exception&) {
                failed = true;
            }
        });
        if (failed) {
            made.failure = Failure::TooLarge;
            return made;
        }
        made.files = std::move(files);
    } catch (const std::bad_alloc&) {
        made.failure = Failure::TooLarge;
    } catch (const std::length_error&) {
        made.failure = Failure::TooLarge;
    }
    return made;
}

}  // namespace icogen::iconset
