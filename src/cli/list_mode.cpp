// --list
#include <ostream>

#include "cli/modes.h"
#include "cli/reasons.h"
#include "cli/report.h"

namespace icogen::cli {

// Builds "WxH ", then the depth only when bitCount is non-zero. The coding comes next: the png
// flag wins over coding, and anything neither run-length nor JPEG 2000 is called BMP. The byte
// size follows, and any recorded problem's name goes in brackets.
std::string describeEntry(const picture::IconEntry& entry) {
    std::string line = std::to_string(entry.width) + "x" + std::to_string(entry.height) + " ";
    line += entry.bitCount ? std::to_string(entry.bitCount) + "-bit " : "";
    // .icns images are run-length RGB or ARGB, or JPEG 2000 (listed, never read).
    line += entry.png                                      ? "PNG "
            : entry.coding == picture::IconData::RunLength ? "RLE "
            : entry.coding == picture::IconData::Jpeg2000  ? "JPEG 2000 "
                                                           : "BMP ";
    line += std::to_string(entry.byteSize) + " bytes";
    if (entry.problem) line += " (" + std::string(picture::failureName(*entry.problem)) + ")";
    return line;
}

int listIcons(const Options& options, std::ostream& out, std::ostream& err) {
    Reporter report(err);
    // The path is put before each line only when more than one icon was given, so a single icon
    // gives bare lines.
    const bool named = options.pictures.size() > 1;
    for (const std::string& path : options.pictures) {
        convert::ReadResult read;
        if (!readPicture(path, read, report)) continue;
        const picture::IconDirectory directory = picture::listIconEntries(read.data());
        // An icon whose directory cannot be read is reported and skipped. Entries that carry a
        // problem are still listed, with their reason.
        if (!directory) {
            report.fail(path, iconReason(directory.failure, read.data(), directory.detail));
            continue;
        }
        for (const picture::IconEntry& entry : directory.entries)
            out << (named ? path + ": " : std::string()) << describeEntry(entry) << '\n';
    }
    return report.failed() ? exitFailed : exitOk;
}

}  // namespace icogen::cli
