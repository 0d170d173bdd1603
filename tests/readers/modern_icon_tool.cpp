// Writes a modern icon for the reader checks (check_readers.py), without the CLI:
//   modern_icon_tool PICTURE OUT.ico SIZES [--fit contain|stretch|cover] [--png]
//                    [--decoded OUT.png]
// --decoded also writes the picture as the conversion decodes it (reduced for the largest size,
// opaque where its alpha means nothing; an SVG rendered with its longer side at 512) and prints its
// declared width and height, for an independent model of the scaling.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/size_list.h"
#include "convert/modern_conversion.h"
#include "icon/png_image.h"
#include "readers/tool_files.h"

using namespace icogen;
using readers::readAll;
using readers::writeAll;

namespace {}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PICTURE OUT.ico SIZES [options]\n", argv[0]);
        return 2;
    }
    convert::ModernIconRequest request;
    const auto sizes = cli::parseSizeList(argv[3], 256);
    if (!sizes) return 2;
    request.sizes = *sizes;
    std::string decodedPath;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--png")) {
            request.allPng = true;
        } else if (!std::strcmp(argv[i], "--fit") && i + 1 < argc) {
            const auto fit = picture::fitFromName(argv[++i]);
            if (!fit) return 2;
            request.fit = *fit;
        } else if (!std::strcmp(argv[i], "--decoded") && i + 1 < argc) {
            decodedPath = argv[++i];
        } else {
            return 2;
        }
    }
    const auto bytes = readAll(argv[1]);
    const auto result = convert::makeModernIcon(bytes, request);
    if (!result) {
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     result.failure ? std::string(picture::failureName(*result.failure)).c_str()
                                    : "bad request");
        return 1;
    }
    if (!writeAll(argv[2], result.icon)) return 1;
    if (!decodedPath.empty()) {
        std::uint32_t largest = 0;
        for (const std::uint32_t s : request.sizes) largest = std::max(largest, s);
        picture::DecodeOptions options;
        options.sizeHint = largest;
        // An SVG is rendered at each size; its model starts from a finer rendering.
        if (picture::sniffKind(bytes) == picture::Kind::Svg) options.sizeHint = 512;
        options.trueAlpha = true;
        auto decoded = picture::decodePicture(bytes, options);
        if (!decoded) return 1;
        picture::Picture& p = *decoded.picture;
        if (!p.alphaMeaningful)
            for (std::uint32_t& v : p.pixels) v |= 0xFF000000u;
        if (!writeAll(decodedPath, icon::encodePng(p.pixelWidth, p.pixelHeight, p.pixels)))
            return 1;
        std::printf("%u %u\n", p.width, p.height);
    }
    return 0;
}
