// icogen-convert: converts pictures into icon files on the main window's conversion path, without
// a window or a display.
//
//   icogen-convert --sizes LIST | --favicon [--fit contain|stretch|cover] [--png]
//                  [--source SIZE=PICTURE]... [-o OUTPUT] [--force] PICTURE...
//   icogen-convert --list ICON...
//   icogen-convert --extract [--force] ICON...
//   icogen-convert [--size 16|32|16,32] [-o OUTPUT] [--force] PICTURE...
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "convert/icon_conversion.h"
#include "picture/fit.h"

namespace icogen::cli {

enum ExitCode : int {
    exitOk = 0,      // every picture was converted
    exitFailed = 1,  // at least one picture was not (each named on stderr)
    exitUsage = 2,   // the command line itself is wrong
};

// What the command does with the files it is given.
enum class Mode {
    Convert,  // pictures to icons
    List,     // --list: the images inside icons
    Extract,  // --extract: the images of icons as PNG files beside them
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
std::string versionText();

// The whole command: parses `args` (without the program name), converts every picture, writes
// the icons atomically, and reports on `out` (help, version) and `err` (one line per picture
// that was not converted; usage errors). Returns the exit code.
int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace icogen::cli
