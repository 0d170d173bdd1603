#include "iconset/make_set.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "convert/picture_source.h"
#include "icon/icns.h"
#include "icon/modern_icon.h"
#include "icon/png_image.h"
#include "picture/svg.h"

namespace icogen::iconset {
namespace {

using picture::Failure;
using Images = std::map<ImageKey, std::vector<std::uint32_t>>;

// Runs job(0) .. job(count - 1) on every core; each job's failure is its own to record.
template <typename Job>
void onAllCores(std::size_t count, const Job& job) {
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1,
                                                        std::max<std::size_t>(count, 1));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
}

// A file's bytes from its images; empty when it cannot be made (memory, libpng).
ByteBuffer encodeFile(const PlannedFile& file, const Images& images,
                      std::span<const std::uint8_t> svgText) {
    switch (file.kind) {
        case FileKind::Png: {
            const ImageKey key = file.images.front();
            return icon::encodePng(key.side, key.side, images.at(key));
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
        for (const ImageKey& key : keys) {
            const auto mine = key.layout == Layout::Plain ? own.find(key.side) : own.end();
            convert::PictureSource& source = mine != own.end() ? *mine->second : main;
            convert::DrawnPixels drawn = drawLayout(source, key.layout, key.side, input.look);
            if (drawn.pixels.empty()) {
                made.failure = drawn.failure;
                if (mine != own.end()) made.failedSource = key.side;
                return made;
            }
            images.emplace(key, std::move(drawn.pixels));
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
        onAllCores(plan.size(), [&](std::size_t i) {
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
