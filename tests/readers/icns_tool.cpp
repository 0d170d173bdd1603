// .icns files for the reader checks (check_icns.py), without the CLI:
//   icns_tool write PICTURE OUT.icns FOLDER   the picture fitted (contain) at every side an .icns
//                                             holds, written as one file; each image also as
//                                             FOLDER/SIDE.png
//   icns_tool read IN.icns FOLDER             one line an image (type, width, height, how it is
//                                             stored, its problem or "ok"), each readable one as
//                                             FOLDER/INDEX.png; then "shown WIDTH", the image
//                                             decodePicture shows
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon/icns.h"
#include "icon/png_image.h"
#include "picture/fit.h"
#include "picture/icon_directory.h"
#include "picture/picture.h"
#include "readers/tool_files.h"

using namespace icogen;
using readers::readAll;
using readers::writeAll;

namespace {

// Maps how an entry's image is stored to the word printed in the fourth column of each read line.
// A value outside the four listed cases falls through to "?".
const char* codingName(picture::IconData coding) {
    switch (coding) {
        case picture::IconData::Bitmap:
            return "bitmap";
        case picture::IconData::Png:
            return "png";
        case picture::IconData::RunLength:
            return "rle";
        case picture::IconData::Jpeg2000:
            return "jpeg2000";
    }
    return "?";
}

// Decodes the picture once, at a size hint of 1024 with true alpha, and fits it into a square for
// each side in icon::kIcnsSides. Each square is written as its own PNG before writeIcns joins
// them. Returns 0 only when every file was written, and 1 at the first failure, in which case the
// .icns is not written.
int write(const char* picturePath, const char* out, const std::string& folder) {
    picture::DecodeOptions options;
    options.sizeHint = 1024;
    options.trueAlpha = true;
    const auto decoded = picture::decodePicture(readAll(picturePath), options);
    if (!decoded) return 1;
    std::vector<icon::IcnsImage> images;
    for (const std::uint32_t side : icon::kIcnsSides) {
        icon::IcnsImage im{side, picture::fitSquare(*decoded.picture, side, picture::Fit::Contain)};
        if (!writeAll(folder + "/" + std::to_string(side) + ".png",
                      icon::encodePng(side, side, im.pixels)))
            return 1;
        // Moved only after encodePng has read its pixels.
        images.push_back(std::move(im));
    }
    const icon::IcnsResult written = icon::writeIcns(images);
    if (!written) return 1;
    return writeAll(out, written.bytes) ? 0 : 1;
}

int read(const char* in, const std::string& folder) {
    const auto bytes = readAll(in);
    const picture::IconDirectory dir = picture::listIconEntries(bytes);
    if (!dir) {
        std::printf("unlisted %s\n", std::string(picture::failureName(dir.failure)).c_str());
        return 1;
    }
    for (const picture::IconEntry& e : dir.entries) {
        // The type is read from the four bytes that start 8 before the entry's data offset. An
        // entry at offset 16 yields bytes 8 to 11.
        const std::string type(bytes.begin() + static_cast<long>(e.offset - 8),
                               bytes.begin() + static_cast<long>(e.offset - 4));
        // An entry that the listing already marks with a problem is not decoded; its problem name
        // is printed as the state.
        std::string state = e.problem ? std::string(picture::failureName(*e.problem)) : "ok";
        if (!e.problem) {
            const auto r = picture::decodeIconEntry(bytes, e.index);
            // A decode failure replaces "ok" with the failure's name, and the line is still
            // printed. Only a failed PNG write stops the tool with 1.
            if (!r) {
                state = picture::failureName(r.failure);
            } else if (!writeAll(folder + "/" + std::to_string(e.index) + ".png",
                                 icon::encodePng(r.picture->pixelWidth, r.picture->pixelHeight,
                                                 r.picture->pixels))) {
                return 1;
            }
        }
        std::printf("%s %llu %llu %s %s\n", type.c_str(), static_cast<unsigned long long>(e.width),
                    static_cast<unsigned long long>(e.height), codingName(e.coding), state.c_str());
    }
    // The whole file is decoded with default options, as decodePicture would show it. When that
    // fails, "shown 0" is printed and the exit code stays 0.
    const auto shown = picture::decodePicture(bytes);
    std::printf("shown %u\n", shown ? shown.picture->width : 0);
    return 0;
}

}  // namespace

// Exit 2 is kept for usage errors, apart from 1 for a failed decode or write.
int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "write")) return write(argv[2], argv[3], argv[4]);
    if (argc == 4 && !std::strcmp(argv[1], "read")) return read(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write PICTURE OUT.icns FOLDER | read IN.icns FOLDER\n",
                 argv[0]);
    return 2;
}
