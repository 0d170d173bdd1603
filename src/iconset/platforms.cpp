/*
 * Converts platforms to their command-line names and parses a comma-separated list back.
 * parsePlatforms sets one flag for each position in kAllPlatforms, so its result follows that
 * order and a name given twice appears once.
 */
#include "iconset/platforms.h"

#include <algorithm>

namespace icogen::iconset {

std::string_view platformName(Platform platform) {
    switch (platform) {
        case Platform::Windows:
            return "windows";
        case Platform::Macos:
            return "macos";
        case Platform::Linux:
            return "linux";
        case Platform::Web:
            return "web";
        case Platform::Android:
            return "android";
        case Platform::Ios:
            return "ios";
    }
    // Reached only for a value outside the enumerators.
    return "windows";
}

std::optional<std::vector<Platform>> parsePlatforms(std::string_view text) {
    std::array<bool, kAllPlatforms.size()> wanted{};
    while (true) {
        const auto comma = text.find(',');
        // With no comma left, substr takes the rest; an empty item, as in "" or "web,,ios",
        // matches no name and the parse fails.
        const std::string_view item = text.substr(0, comma);
        // "all" sets every flag, but the other items are still checked, so "all,foo" fails.
        if (item == "all") {
            wanted.fill(true);
        } else {
            const auto found = std::find_if(kAllPlatforms.begin(), kAllPlatforms.end(),
                                            [&](Platform p) { return platformName(p) == item; });
            if (found == kAllPlatforms.end()) return std::nullopt;
            wanted[static_cast<std::size_t>(found - kAllPlatforms.begin())] = true;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    std::vector<Platform> platforms;
    for (std::size_t i = 0; i < kAllPlatforms.size(); ++i)
        if (wanted[i]) platforms.push_back(kAllPlatforms[i]);
    return platforms;
}

}  // namespace icogen::iconset
