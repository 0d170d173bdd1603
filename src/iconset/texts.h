// The text files of an icon set: the web manifest and the link tags of a page's head, Xcode's
// Contents.json, Android's adaptive icon and colour resources. Each is written as the tool that
// reads it writes it itself, with a final newline.
#pragma once

#include <cstdint>
#include <string>

namespace icogen::iconset {

// "#RRGGBB", upper-case, for 0xRRGGBB.
std::string colorText(std::uint32_t rgb);

// `prefix` with one '/' at its end: where the web files are served from.
std::string webFolder(const std::string& prefix);

// manifest.webmanifest: name and short name, the icons (icon-192.png and icon-512.png "any",
// icon-mask.png "maskable", named relative to the manifest), the start address, standalone
// display, background and theme colour.
std::string webManifest(const std::string& name, const std::string& prefix, std::uint32_t color);

// head.html: the link tags for favicon.ico, icon.svg (when there is one), the apple-touch-icon
// and the manifest, every address starting with `prefix`.
std::string headTags(const std::string& prefix, bool withSvg);

// AppIcon.appiconset/Contents.json: the single 1024 x 1024 universal iOS app icon.
std::string xcodeContents(const std::string& fileName);

// mipmap-anydpi-v26/ic_launcher.xml and ic_launcher_round.xml: the adaptive icon, background
// @color/ic_launcher_background, foreground @mipmap/ic_launcher_foreground.
std::string adaptiveIconXml();

// values/ic_launcher_background.xml: the colour resource.
std::string launcherBackgroundXml(std::uint32_t color);

// JSON and HTML text for any string: quotes, backslashes, control characters and markup
// escaped.
std::string jsonString(const std::string& text);
std::string htmlAttribute(const std::string& text);

}  // namespace icogen::iconset
