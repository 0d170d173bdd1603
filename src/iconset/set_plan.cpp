/*
 * Turns a SetRequest into the ordered list of files of an icon set. planSet lets addPlatform
 * append each requested platform's files in turn, each with a path under the platform's folder
 * built from the request's name, a kind, and the image keys (layout and side) it needs or its
 * text. The side tables below fix which images each platform needs; keys shared between files are
 * later drawn once by makeSet. plainSides lists the Plain sides of a plan and summarize condenses
 * one platform's files into a path and a count.
 */
#include "iconset/set_plan.h"

#include <algorithm>
#include <array>

#include "iconset/texts.h"

namespace icogen::iconset {
namespace {

// The Windows shell's sizes at 100% to 200% scale.
constexpr std::array<std::uint32_t, 8> kWindowsSides{16, 20, 24, 32, 40, 48, 64, 256};
// The hicolor theme's sizes.
constexpr std::array<std::uint32_t, 9> kLinuxSides{16, 22, 24, 32, 48, 64, 128, 256, 512};
// The sides of web/favicon.ico.
constexpr std::array<std::uint32_t, 3> kFaviconSides{16, 32, 48};

// The ten PNG files iconutil takes: the name's size, the scale, the pixels.
struct AppleFile {
    std::uint32_t points;
    std::uint32_t scale;
};
// Every side these files use is also in kIcnsSides, so, for example, AppleGrid 32 serves
// icon_16x16@2x, icon_32x32 and the .icns with one drawing.
constexpr std::array<AppleFile, 10> kIconsetFiles{{{16, 1},
                                                   {16, 2},
                                                   {32, 1},
                                                   {32, 2},
                                                   {128, 1},
                                                   {128, 2},
                                                   {256, 1},
                                                   {256, 2},
                                                   {512, 1},
                                                   {512, 2}}};
// The sides the .icns holds.
constexpr std::array<std::uint32_t, 7> kIcnsSides{16, 32, 64, 128, 256, 512, 1024};

// Android's densities: the folder, the launcher icon's side (48 dp), the adaptive layer's side
// (108 dp).
struct Density {
    const char* name;
    std::uint32_t launcher;
    std::uint32_t layer;
};
// Each layer side is the launcher side × 108/48; xxhdpi, for example, gives 144 × 2.25 = 324.
constexpr std::array<Density, 5> kDensities{{{"mdpi", 48, 108},
                                             {"hdpi", 72, 162},
                                             {"xhdpi", 96, 216},
                                             {"xxhdpi", 144, 324},
                                             {"xxxhdpi", 192, 432}}};

PlannedFile png(Platform platform, std::string path, Layout layout, std::uint32_t side) {
    // Exactly one key, which assembleFile reads with front().
    return {platform, std::move(path), FileKind::Png, {{layout, side}}, {}};
}

PlannedFile text(Platform platform, std::string path, std::string content) {
    // No image keys: the content becomes the file's bytes as it is.
    return {platform, std::move(path), FileKind::Text, {}, std::move(content)};
}

template <std::size_t N>
std::vector<ImageKey> images(Layout layout, const std::array<std::uint32_t, N>& sides) {
    std::vector<ImageKey> keys;
    for (const std::uint32_t side : sides) keys.push_back({layout, side});
    return keys;
}

// Only appends; the order of the pushes fixes the order of the files in the plan and in makeSet's
// result.
void addPlatform(Platform platform, const SetRequest& r, std::vector<PlannedFile>& out) {
    const std::string& name = r.name;
    switch (platform) {
        case Platform::Windows:
            out.push_back({platform,
                           "windows/" + name + ".ico",
                           FileKind::Ico,
                           images(Layout::Plain, kWindowsSides),
                           {}});
            return;
        case Platform::Macos:
            // Seven AppleGrid sides from 16 to 1024; makeSet stores those of 32 and up as PNG and
            // keeps 16 as pixels.
            out.push_back({platform,
                           "macos/" + name + ".icns",
                           FileKind::Icns,
                           images(Layout::AppleGrid, kIcnsSides),
                           {}});
            for (const AppleFile& f : kIconsetFiles) {
                const std::string points = std::to_string(f.points);
                out.push_back(png(platform,
                                  "macos/" + name + ".iconset/icon_" + points + "x" + points +
                                      (f.scale == 2 ? "@2x" : "") + ".png",
                                  Layout::AppleGrid, f.points * f.scale));
            }
            return;
        case Platform::Linux:
            for (const std::uint32_t side : kLinuxSides) {
                const std::string s = std::to_string(side);
                out.push_back(png(platform,
                                  "linux/hicolor/" + s + "x" + s + "/apps/" + name + ".png",
                                  Layout::Plain, side));
            }
            // The SVG file has no image keys: makeSet copies the picture's own SVG text into it.
            if (r.svg)
                out.push_back({platform,
                               "linux/hicolor/scalable/apps/" + name + ".svg",
                               FileKind::Svg,
                               {},
                               {}});
            return;
        case Platform::Web:
            out.push_back({platform,
                           "web/favicon.ico",
                           FileKind::Ico,
                           images(Layout::Plain, kFaviconSides),
                           {}});
            if (r.svg) out.push_back({platform, "web/icon.svg", FileKind::Svg, {}, {}});
            // The 180-pixel touch icon is an opaque tile over the background colour.
            out.push_back(png(platform, "web/apple-touch-icon.png", Layout::OpaqueTile, 180));
            out.push_back(png(platform, "web/icon-192.png", Layout::Plain, 192));
            out.push_back(png(platform, "web/icon-512.png", Layout::Plain, 512));
            out.push_back(png(platform, "web/icon-mask.png", Layout::Maskable, 512));
            // The manifest and the head tags are texts from texts.h, built from the name, the web
            // path, the background and whether an SVG is written.
            out.push_back(text(platform, "web/manifest.webmanifest",
                               webManifest(name, r.webPath, r.look.background)));
            out.push_back(text(platform, "web/head.html", headTags(r.webPath, r.svg)));
            return;
        case Platform::Android:
            for (const Density& d : kDensities) {
                const std::string folder = std::string("android/res/mipmap-") + d.name + "/";
                out.push_back(png(platform, folder + "ic_launcher.png", Layout::Plain, d.launcher));
                // The round launcher shares the launcher side but has its own layout, so it is a
                // separate drawing.
                out.push_back(png(platform, folder + "ic_launcher_round.png", Layout::AndroidRound,
                                  d.launcher));
                out.push_back(png(platform, folder + "ic_launcher_foreground.png",
                                  Layout::AndroidForeground, d.layer));
            }
            // Both adaptive-icon XML files get the same content.
            out.push_back(
                text(platform, "android/res/mipmap-anydpi-v26/ic_launcher.xml", adaptiveIconXml()));
            out.push_back(text(platform, "android/res/mipmap-anydpi-v26/ic_launcher_round.xml",
                               adaptiveIconXml()));
            out.push_back(text(platform, "android/res/values/ic_launcher_background.xml",
                               launcherBackgroundXml(r.look.background)));
            return;
        case Platform::Ios:
            // iOS gets a single 1024-pixel opaque image and the Contents.json naming it.
            out.push_back(
                png(platform, "ios/AppIcon.appiconset/AppIcon-1024.png", Layout::OpaqueTile, 1024));
            out.push_back(text(platform, "ios/AppIcon.appiconset/Contents.json",
                               xcodeContents("AppIcon-1024.png")));
            return;
    }
}

}  // namespace

std::vector<PlannedFile> planSet(const SetRequest& request) {
    std::vector<PlannedFile> files;
    // An empty platform list gives an empty plan.
    for (const Platform platform : request.platforms) addPlatform(platform, request, files);
    return files;
}

// Windows with Web, for example, gives 16, 20, 24, 32, 40, 48, 64, 192, 256, 512: each side once,
// sorted.
std::vector<std::uint32_t> plainSides(const std::vector<PlannedFile>& files) {
    std::vector<std::uint32_t> sides;
    for (const PlannedFile& f : files)
        for (const ImageKey& key : f.images)
            if (key.layout == Layout::Plain) sides.push_back(key.side);
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    return sides;
}

PlatformSummary summarize(Platform platform, const std::vector<PlannedFile>& files,
                          const std::string& name) {
    std::size_t count = 0;
    std::size_t icnsImages = 0;
    for (const PlannedFile& f : files) {
        if (f.platform != platform) continue;
        ++count;
        // Only macOS files have ".iconset/" in their path, so icnsImages stays 0 for other
        // platforms and reaches 10 for macOS.
        if (f.kind == FileKind::Png && f.path.find(".iconset/") != std::string::npos) ++icnsImages;
    }
    auto plural = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    switch (platform) {
        case Platform::Windows:
            // Always reports the 8 sides of the .ico, whatever the count of files.
            return {"windows/" + name + ".ico", plural(kWindowsSides.size(), "image")};
        case Platform::Macos:
            // Reports the number of .iconset PNGs, 10 for a full macOS plan, next to the .icns
            // path.
            return {"macos/" + name + ".icns", plural(icnsImages, "image")};
        case Platform::Linux:
            // Nine PNGs, plus the SVG when the request asked for it.
            return {"linux/hicolor", plural(count, "file")};
        case Platform::Web:
            return {"web", plural(count, "file")};
        case Platform::Android:
            return {"android/res", plural(count, "file")};
        case Platform::Ios:
            return {"ios/AppIcon.appiconset", plural(count, "file")};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace icogen::iconset
