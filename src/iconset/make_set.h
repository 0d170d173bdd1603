// Making the files of an icon set: every image drawn once (a side that several files share is
// drawn once), then every file encoded, on all cores.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "icon/icon_file.h"
#include "iconset/set_plan.h"
#include "picture/fit.h"
#include "picture/picture.h"

namespace icogen::iconset {

// A plain image of one side taken from a picture of its own (--source SIZE=PICTURE).
struct SideSource {
    std::uint32_t side = 0;
    std::span<const std::uint8_t> bytes;
};

struct SetInput {
    std::span<const std::uint8_t> picture;
    std::vector<SideSource> sources;  // each side one of plainSides(), none twice
    picture::Fit fit = picture::Fit::Contain;
    Look look;
    picture::Limits limits;
};

struct MadeFile {
    std::string path;  // as planned
    ByteBuffer bytes;
};

struct MadeSet {
    std::vector<MadeFile> files;  // in the order of the plan; empty on failure
    // Why not: the picture's reason, and whose: the side's own source, or the main picture when
    // `failedSource` is empty.
    std::optional<picture::Failure> failure;
    picture::Detail detail;  // the decoder's words on the failure, when it gave some
    std::optional<std::uint32_t> failedSource;
    explicit operator bool() const { return !failure.has_value(); }
};

MadeSet makeSet(const std::vector<PlannedFile>& plan, const SetInput& input);

}  // namespace icogen::iconset
