// icogen-convert's modes, one file each. Each reports what it could not do on `err` and returns
// the exit code.
#pragma once

#include <iosfwd>

#include "cli/options.h"
#include "picture/icon_directory.h"

namespace icogen::cli {

// Pictures to icons: the classic icon (--size) or the modern one (--sizes, --favicon).
int convertPictures(const Options& options, std::ostream& err);

// --list: one line per image, the icon's name first when there are several icons.
int listIcons(const Options& options, std::ostream& out, std::ostream& err);

// --extract: each image as NAME-SIZE.png beside its icon.
int extractIcons(const Options& options, std::ostream& err);

// --set: every platform's app icons from the one picture, all or nothing; one line a platform
// on `out`.
int makeIconSet(const Options& options, std::ostream& out, std::ostream& err);

// One --list line: "48x48 32-bit BMP 9768 bytes"; an image that cannot be read gets its reason
// in brackets ("16x16 32-bit BMP 1128 bytes (corrupt)").
std::string describeEntry(const picture::IconEntry& entry);

}  // namespace icogen::cli
