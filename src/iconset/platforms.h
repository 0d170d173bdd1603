// The platforms an icon set is made for, as icogen-convert --set names them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace icogen::iconset {

enum class Platform : std::uint8_t { Windows, Macos, Linux, Web, Android, Ios };

inline constexpr std::array<Platform, 6> kAllPlatforms{Platform::Windows, Platform::Macos,
                                                       Platform::Linux,   Platform::Web,
                                                       Platform::Android, Platform::Ios};

// "windows", "macos", "linux", "web", "android", "ios": the names on the command line and the
// folders of the set.
std::string_view platformName(Platform platform);

// A comma-separated list of platform names, or "all" (alone or among them): the platforms in
// the order of kAllPlatforms, each once. None for an empty list or item, or an unknown name.
std::optional<std::vector<Platform>> parsePlatforms(std::string_view text);

}  // namespace icogen::iconset
