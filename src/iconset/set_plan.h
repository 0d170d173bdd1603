// Which files an icon set holds, platform by platform: one table of files, each a path, what
// kind of file it is and the images it is made of.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "iconset/layout.h"
#include "iconset/platforms.h"

namespace icogen::iconset {

// One image: a layout at a side.
struct ImageKey {
    Layout layout = Layout::Plain;
    std::uint32_t side = 0;
    auto operator<=>(const ImageKey&) const = default;
};

enum class FileKind : std::uint8_t {
    Png,   // one image; without alpha when its layout is opaque
    Ico,   // every image as --sizes writes it (32-bit with AND mask, 256 as PNG)
    Icns,  // every image, Apple's entries for each side
    Svg,   // the picture's own SVG text, uncompressed
    Text,  // `text` as it is
};

struct PlannedFile {
    Platform platform = Platform::Windows;
    std::string path;  // relative to the set's folder, folders separated by '/'
    FileKind kind = FileKind::Png;
    std::vector<ImageKey> images;  // Png: one; Ico and Icns: each, ascending
    std::string text;              // Text only
};

struct SetRequest {
    std::vector<Platform> platforms;
    std::string name;           // file names and the manifest's name
    Look look;                  // background colour and padding
    std::string webPath = "/";  // where the web files are served from
    bool svg = false;           // the picture is SVG: its scalable copies belong to the set
};

// The files of every platform asked for, in the order of the platforms, each platform's files
// in a fixed order.
std::vector<PlannedFile> planSet(const SetRequest& request);

// The sides of the plain images the set holds, ascending, each once: those a --source picture
// may replace.
std::vector<std::uint32_t> plainSides(const std::vector<PlannedFile>& files);

// What the line for a platform names: its main file or folder (relative), and how many images
// or files it holds ("10 images", "23 files").
struct PlatformSummary {
    std::string path;
    std::string holds;
};
PlatformSummary summarize(Platform platform, const std::vector<PlannedFile>& files,
                          const std::string& name);

}  // namespace icogen::iconset
