// icogen-convert: converts pictures into icon files on the main window's conversion path, without
// a window or a display.
//
//   icogen-convert --sizes LIST | --favicon [--fit contain|stretch|cover] [--png]
//                  [--source SIZE=PICTURE]... [-o OUTPUT] [--force] PICTURE...
//   icogen-convert --list ICON...
//   icogen-convert --extract [--force] ICON...
//   icogen-convert [--size 16|32|16,32] [-o OUTPUT] [--force] PICTURE...
//
// The command line is read in options.cpp, the names of what is written come from
// output_paths.cpp, every target is checked by target_check.cpp, every reason is worded in
// reasons.cpp, and each mode has a file of its own (*_mode.cpp).
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/options.h"
#include "cli/report.h"

namespace icogen::cli {

std::string versionText();

// The whole command: parses `args` (without the program name), does what they ask, writes files
// atomically, and reports on `out` (help, version, --list) and `err` (one line per file that was
// not done; usage errors). Returns the exit code.
int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace icogen::cli
