// icogen-convert's command line: what it asks for, read from one table of options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/icon_conversion.h"
#include "iconset/platforms.h"
#include "picture/fit.h"

namespace icogen::cli {

// What the command does with the files it is given.
enum class Mode {
    Convert,  // pictures to icons
    List,     // --list: the images inside icons
    Extract,  // --extract: the images of icons as PNG files beside them
    Set,      // --set: every platform's app icons from one picture
};

// What --set and its options ask for.
struct SetOptions {
    std::vector<iconset::Platform> platforms;
    std::optional<std::string> name;      // --name; by default the picture's name
    std::uint32_t background = 0xFFFFFF;  // --background, 0xRRGGBB
    std::uint32_t padding = 10;           // --padding, percent of the side on each side
    std::string webPath = "/";            // --web-path
};

struct Options {
    Mode mode = Mode::Convert;
    // The classic icon (--size), when no modern sizes are asked for.
    convert::IconSizes sizes = convert::IconSizes::Size32;  // 32x32, as the window starts
    // --sizes or --favicon: one modern icon with these sizes (ascending); none for classic.
    std::optional<std::vector<std::uint32_t>> modernSizes;
    picture::Fit fit = picture::Fit::Contain;
    bool png = false;                                            // every size stored as PNG
    std::vector<std::pair<std::uint32_t, std::string>> sources;  // --source SIZE=PICTURE
    SetOptions set;                                              // Mode::Set
    std::optional<std::string> output;
    bool force = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> pictures;
};

struct ParsedArguments {
    std::optional<Options> options;  // empty on a usage error
    std::string error;               // what was wrong, without the program name
};

// `args` without the program name.
ParsedArguments parseArguments(std::span<const std::string> args);

std::string usageText();

// Whether NAME can name the files of a set: not empty, no folder separator, no leading '.', no
// control character.
bool isSetName(const std::string& name);

// "#RRGGBB" or "#RGB" (hexadecimal digits of either case) as 0xRRGGBB; none for anything else.
std::optional<std::uint32_t> parseColor(std::string_view text);

}  // namespace icogen::cli
