// icogen-convert --set end to end: the files each platform gets from each kind of picture, the
// options' refusals, and all or nothing on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/command_fixture.h"
#include "cli/convert_command.h"
#include "convert/file_read.h"
#include "convert/file_size_limit.h"
#include "convert/temp_folder.h"
#include "icon/png_image.h"
#include "picture/icon_directory.h"
#include "picture/picture.h"
#include "picture/svg.h"

namespace icogen::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fills a w by h buffer row by row, pixel (x, y) at index y * w + x, from the callback and encodes
// it as PNG; the callback is a plain function pointer, so only lambdas without captures can be
// passed, as logo and photo do.
Bytes pngOf(std::uint32_t w, std::uint32_t h, std::uint32_t (*at)(std::uint32_t, std::uint32_t)) {
    std::vector<std::uint32_t> px(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) px[std::size_t{y} * w + x] = at(x, y);
    return icon::encodePng(w, h, px);
}

// A transparent logo, square.
Bytes logo() {
    // Pixels closer than 90 to the centre (128, 128) are opaque 0xFF2080C0 and the rest are zero,
    // fully transparent, so the picture is a disc with clear corners.
    return pngOf(256, 256, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        return std::hypot(x - 128.0, y - 128.0) < 90 ? 0xFF2080C0 : 0;
    });
}
// Opaque and not square.
Bytes photo() {
    // Alpha is always 0xFF; red follows x and green follows y, each wrapping at 256 through the
    // mask, with blue fixed at 0x40, so every pixel differs from its neighbours and the PNG stays
    // large; 300 by 180 is not square.
    return pngOf(300, 180, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
    });
}
// The viewBox is 64 by 48, so it is not square; the same bytes are the expected content of every
// .svg the set writes, which holds the set to copying the SVG byte for byte.
Bytes svg() {
    const std::string text =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 48'>"
        "<circle cx='32' cy='24' r='20' fill='#06c'/></svg>";
    return {text.begin(), text.end()};
}
// A square PNG of a single colour, side by side pixels, used as a --source whose pixels can be
// told apart from the main picture.
Bytes solid(std::uint32_t side, std::uint32_t argb) {
    return icon::encodePng(side, side, std::vector<std::uint32_t>(std::size_t{side} * side, argb));
}

class IconSet : public CommandTest {
  protected:
    // Writes under the fixture's folder and returns the full path, which is the form the command
    // line takes.
    std::string put(const std::string& name, const Bytes& bytes) {
        putFile(path(name), bytes);
        return path(name);
    }
    // Every file and folder under `folder` (relative), hidden ones included.
    std::vector<std::string> tree(const std::string& folder = "") const {
        std::vector<std::string> names;
        const fs::path root = path(folder);
        // A folder that is not there gives an empty list, so a listing taken before anything was
        // made still compares equal afterwards.
        if (!fs::exists(root)) return names;
        // Names are relative to the root so listings of different roots compare, and they are
        // sorted because directory iteration order is unspecified.
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.push_back(e.path().lexically_relative(root).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Like tree, but folders are dropped, leaving only regular files, still sorted.
    std::vector<std::string> files(const std::string& folder) const {
        std::vector<std::string> names;
        for (const std::string& n : tree(folder))
            if (fs::is_regular_file(path(folder) + "/" + n)) names.push_back(n);
        return names;
    }
    Bytes read(const std::string& name) const { return convert::readFileBytes(path(name)); }
};

// ---- what each platform gets ----------------------------------------------------------------

std::vector<std::string> expectedFiles(const std::string& target, bool svgPicture) {
    // Each target fills the list on its own; an unknown target gives an empty list, and the sort
    // at the end matches the order files() returns.
    std::vector<std::string> f;
    if (target == "windows") f = {"windows/logo.ico"};
    if (target == "macos") {
        f = {"macos/logo.icns"};
        for (const char* n : {"16x16", "16x16@2x", "32x32", "32x32@2x", "128x128", "128x128@2x",
                              "256x256", "256x256@2x", "512x512", "512x512@2x"})
            f.push_back(std::string("macos/logo.iconset/icon_") + n + ".png");
    }
    if (target == "linux") {
        // Nine hicolor sizes, each in its own NxN folder; the scalable SVG is only expected when
        // the picture itself is SVG.
        for (const char* s : {"16", "22", "24", "32", "48", "64", "128", "256", "512"})
            f.push_back(std::string("linux/hicolor/") + s + "x" + s + "/apps/logo.png");
        if (svgPicture) f.push_back("linux/hicolor/scalable/apps/logo.svg");
    }
    if (target == "web") {
        f = {"web/favicon.ico",  "web/apple-touch-icon.png", "web/icon-192.png",
             "web/icon-512.png", "web/icon-mask.png",        "web/manifest.webmanifest",
             "web/head.html"};
        // Web sets get icon.svg only from an SVG picture, so PNG pictures give seven files.
        if (svgPicture) f.push_back("web/icon.svg");
    }
    if (target == "android") {
        // Five densities times three images give fifteen PNGs, plus the two adaptive-icon XML
        // files and the colour file.
        for (const char* d : {"mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi"})
            for (const char* n : {"ic_launcher", "ic_launcher_round", "ic_launcher_foreground"})
                f.push_back(std::string("android/res/mipmap-") + d + "/" + n + ".png");
        f.push_back("android/res/mipmap-anydpi-v26/ic_launcher.xml");
        f.push_back("android/res/mipmap-anydpi-v26/ic_launcher_round.xml");
        f.push_back("android/res/values/ic_launcher_background.xml");
    }
    if (target == "ios")
        f = {"ios/AppIcon.appiconset/AppIcon-1024.png", "ios/AppIcon.appiconset/Contents.json"};
    std::sort(f.begin(), f.end());
    return f;
}

// The side a PNG's name promises.
std::optional<std::uint32_t> promisedSide(const std::string& name) {
    // The fixed names are tried first by suffix, since they carry no size in their path.
    static const std::pair<const char*, std::uint32_t> fixed[] = {{"apple-touch-icon.png", 180},
                                                                  {"icon-192.png", 192},
                                                                  {"icon-512.png", 512},
                                                                  {"icon-mask.png", 512},
                                                                  {"AppIcon-1024.png", 1024}};
    for (const auto& [file, side] : fixed)
        if (name.ends_with(file)) return side;
    std::smatch m;
    // A hicolor path gives the first number of its NxN folder, for example
    // linux/hicolor/48x48/apps/logo.png gives 48.
    if (std::regex_search(name, m, std::regex(R"(/(\d+)x\d+/apps/)"))) return std::stoul(m[1]);
    if (std::regex_search(name, m, std::regex(R"(icon_(\d+)x\d+(@2x)?\.png$)")))
        return std::stoul(m[1]) * (m[2].matched ? 2 : 1);
    // The leading dash in the search keeps hdpi/ from matching inside -xhdpi/ or -xxhdpi/, so each
    // density folder matches exactly one row whatever the order.
    static const std::pair<const char*, std::uint32_t> densities[] = {
        {"mdpi/", 48}, {"xxxhdpi/", 192}, {"xxhdpi/", 144}, {"xhdpi/", 96}, {"hdpi/", 72}};
    for (const auto& [d, side] : densities)
        if (name.find(std::string("-") + d) != std::string::npos)
            return name.ends_with("_foreground.png") ? side * 108 / 48 : side;
    // An unmatched name gives no side, and comparing a width with nullopt fails, so every PNG the
    // set writes must be covered by a rule above.
    return std::nullopt;
}

// One kind of picture: the file name it is saved as, whose extension decides SVG handling, and the
// function making its bytes.
struct SetCase {
    const char* picture;
    Bytes (*make)();
};

class EveryTargetEveryKind : public IconSet, public ::testing::WithParamInterface<SetCase> {};

TEST_P(EveryTargetEveryKind, WritesItsFilesReadableAtTheirSizes) {
    // Whether the picture is SVG is taken from its file name alone.
    const bool isSvg = std::string(GetParam().picture).ends_with(".svg");
    // SVG cases are skipped when opening an SVG reports Unsupported, since no SVG renderer is
    // built in.
    if (isSvg && picture::SvgDocument::open(svg()).failure == picture::Failure::Unsupported)
        GTEST_SKIP() << "librsvg is not there";
    const std::string picture = put(GetParam().picture, GetParam().make());
    for (const char* target : {"windows", "macos", "linux", "web", "android", "ios"}) {
        SCOPED_TRACE(target);
        // Each target starts from an empty output folder, so its files are checked alone and the
        // run, given no --force, finds nothing already there.
        fs::remove_all(path("logo-icons"));
        // --name=logo fixes the file names checked by expectedFiles; the output folder logo-icons
        // sits in the fixture's folder.
        ASSERT_EQ(run({"--set", target, "--name=logo", picture}), cli::exitOk) << err;
        // The first line on stdout starts with the target, a colon and the output folder.
        EXPECT_EQ(out.rfind(std::string(target) + ": " + path("logo-icons/"), 0), 0u) << out;
        EXPECT_EQ(files("logo-icons"), expectedFiles(target, isSvg));
        for (const std::string& f : files("logo-icons")) {
            const Bytes bytes = read("logo-icons/" + f);
            if (f.ends_with(".png")) {
                const auto decoded = picture::decodePicture(bytes);
                ASSERT_TRUE(decoded) << f;
                // Each PNG's width and height must equal the side its name promises.
                EXPECT_EQ(decoded->width, promisedSide(f)) << f;
                EXPECT_EQ(decoded->height, promisedSide(f)) << f;
            } else if (f.ends_with(".ico") || f.ends_with(".icns")) {
                // Every image listed in an ICO or ICNS must also decode on its own.
                const picture::IconDirectory directory = picture::listIconEntries(bytes);
                ASSERT_TRUE(directory) << f;
                for (const auto& e : directory.entries)
                    EXPECT_TRUE(picture::decodeIconEntry(bytes, e.index)) << f << " " << e.width;
            } else if (f.ends_with(".svg")) {
                EXPECT_EQ(bytes, svg());
            }
        }
    }
}

// Test names come from the picture file name with dots turned into underscores, such as logo_png,
// since test names may not hold dots.
INSTANTIATE_TEST_SUITE_P(Pictures, EveryTargetEveryKind,
                         ::testing::Values(SetCase{"logo.png", logo}, SetCase{"photo.png", photo},
                                           SetCase{"logo.svg", svg}),
                         [](const auto& info) {
                             std::string n = info.param.picture;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// No --name here, so the name comes from logo.png; the Windows icon must be byte for byte what
// --sizes writes with these eight sizes.
TEST_F(IconSet, TheWindowsIconIsWhatSizesWrites) {
    const std::string picture = put("logo.png", logo());
    ASSERT_EQ(run({"--set", "windows", picture}), cli::exitOk) << err;
    ASSERT_EQ(run({"--sizes", "16,20,24,32,40,48,64,256", "-o", path("sizes.ico"), picture}),
              cli::exitOk)
        << err;
    EXPECT_EQ(read("logo-icons/windows/logo.ico"), read("sizes.ico"));
}

TEST_F(IconSet, ASourceReplacesThePlainImageOfItsSideEverywhere) {
    const std::string picture = put("logo.png", logo());
    const std::string red = put("red16.png", solid(16, 0xFFFF0000));
    // One run writes three targets, and the 16 source must reach the hicolor 16 PNG and both ICO
    // files.
    ASSERT_EQ(run({"--set", "windows,linux,web", "--source", "16=" + red, picture}), cli::exitOk)
        << err;
    const auto linux16 =
        picture::decodePicture(read("logo-icons/linux/hicolor/16x16/apps/logo.png"));
    ASSERT_TRUE(linux16);
    // Every pixel of the 16 PNG is the source's red, not a scaled copy of the logo.
    for (const std::uint32_t p : linux16->pixels) EXPECT_EQ(p, 0xFFFF0000u);
    for (const char* ico : {"logo-icons/windows/logo.ico", "logo-icons/web/favicon.ico"}) {
        const Bytes bytes = read(ico);
        const auto directory = picture::listIconEntries(bytes);
        ASSERT_TRUE(directory);
        // The first directory entry is taken as the 16 image, and it must be 16 wide and red.
        const auto first = picture::decodeIconEntry(bytes, directory.entries.front().index);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->width, 16u);
        EXPECT_EQ(first->pixels.front(), 0xFFFF0000u) << ico;
    }
}

TEST_F(IconSet, TheTextsNameTheColourTheNameAndTheAddress) {
    const std::string picture = put("logo.png", logo());
    // The three-digit colour #1a2 is expected back as #11AA22 in both texts, and the web path
    // /static as start_url /static/ with a slash added.
    ASSERT_EQ(run({"--set", "web,android", "--background", "#1a2", "--name", "My App", "--web-path",
                   "/static", "-o", path("out"), picture}),
              cli::exitOk)
        << err;
    const Bytes manifest = read("out/web/manifest.webmanifest");
    const std::string m(manifest.begin(), manifest.end());
    EXPECT_NE(m.find("\"name\": \"My App\""), std::string::npos) << m;
    EXPECT_NE(m.find("\"background_color\": \"#11AA22\""), std::string::npos) << m;
    EXPECT_NE(m.find("\"start_url\": \"/static/\""), std::string::npos) << m;
    const Bytes colour = read("out/android/res/values/ic_launcher_background.xml");
    EXPECT_NE(std::string(colour.begin(), colour.end()).find(">#11AA22<"), std::string::npos);
    const Bytes mask = read("out/web/icon-mask.png");
    const auto decoded = picture::decodePicture(mask);
    ASSERT_TRUE(decoded);
    // The first pixel of the mask image is the corner, opaque and of the background colour.
    EXPECT_EQ(decoded->pixels.front(), 0xFF11AA22u) << "the corner is the background colour";
}

// ---- refusals ---------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "PIC" stands for a good picture
    int code;
    const char* says;
};

class Refused : public IconSet, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, WithOneLineAndNothingWritten) {
    const std::string picture = put("logo.png", logo());
    // A file that begins like a PNG but ends after a few bytes, for the cases that must fail on
    // decoding rather than on the command line.
    put("broken.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0});
    std::vector<std::string> args;
    // The first PIC or BROKEN in each argument becomes the full path, so 16=PIC becomes 16=
    // followed by the logo's path.
    for (std::string a : GetParam().args) {
        for (const auto& [word, file] : {std::pair{"PIC", picture}, {"BROKEN", path("broken.png")}})
            if (const auto at = a.find(word); at != std::string::npos)
                a.replace(at, std::strlen(word), file);
        args.push_back(a);
    }
    // The whole fixture folder is listed before and after, so the refusal must neither create nor
    // remove anything, output folder included.
    const auto before = tree();
    EXPECT_EQ(run(args), GetParam().code) << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    EXPECT_EQ(err.rfind("icogen-convert: ", 0), 0u) << err;
    EXPECT_EQ(tree(), before);
}

// Command-line refusals exit with 2; pictures that do not decode exit with 1 and name the file.
INSTANTIATE_TEST_SUITE_P(
    Lines, Refused,
    ::testing::Values(
        Refusal{"UnknownTarget", {"--set", "windows,iphone", "PIC"}, 2, "'windows,iphone'"},
        Refusal{"EmptyTargets", {"--set", "", "PIC"}, 2, "--set takes"},
        Refusal{"WithSize", {"--set", "all", "--size", "16", "PIC"}, 2, "--set and --size"},
        Refusal{"WithSizes", {"--sizes", "16", "--set", "all", "PIC"}, 2, "--set and --sizes"},
        Refusal{"WithFavicon", {"--set", "web", "--favicon", "PIC"}, 2, "--set and --favicon"},
        Refusal{"WithPng", {"--set", "web", "--png", "PIC"}, 2, "--set and --png"},
        Refusal{"WithList", {"--set", "web", "--list", "PIC"}, 2, "--set and --list"},
        Refusal{"TwoPictures", {"--set", "web", "PIC", "PIC"}, 2, "exactly one picture"},
        Refusal{"NoPicture", {"--set", "web"}, 2, "no picture"},
        Refusal{"NameWithSlash", {"--set", "web", "--name", "a/b", "PIC"}, 2, "--name takes"},
        Refusal{"NameWithDot", {"--set", "web", "--name", ".app", "PIC"}, 2, "--name takes"},
        Refusal{"NameWithControl", {"--set", "web", "--name", "a\tb", "PIC"}, 2, "--name takes"},
        Refusal{"BadColour", {"--set", "web", "--background", "#12345", "PIC"}, 2, "'#12345'"},
        Refusal{"ColourWord", {"--set", "web", "--background", "white", "PIC"}, 2, "'white'"},
        Refusal{"PaddingTooLarge", {"--set", "ios", "--padding", "41", "PIC"}, 2, "'41'"},
        Refusal{"PaddingNegative", {"--set", "ios", "--padding", "-1", "PIC"}, 2, "'-1'"},
        Refusal{"NameWithoutSet", {"--name", "x", "PIC"}, 2, "--name needs --set"},
        Refusal{"SourceSideNotPlain",
                {"--set", "ios", "--source", "16=PIC", "PIC"},
                2,
                "16 is not one of"},
        Refusal{"PictureDoesNotDecode", {"--set", "all", "BROKEN"}, 1, "damaged PNG"},
        Refusal{"SourceDoesNotDecode",
                {"--set", "web", "--source", "16=BROKEN", "PIC"},
                1,
                "broken.png: damaged PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IconSet, ANameThatCannotBeAFileNeedsName) {
    // A picture whose name starts with a dot gives no usable set name, as --name itself refuses a
    // leading dot, so the run is a usage error until --name is given.
    const std::string picture = put(".hidden.png", logo());
    EXPECT_EQ(run({"--set", "web", picture}), cli::exitUsage);
    EXPECT_NE(err.find("give one with --name"), std::string::npos) << err;
    EXPECT_EQ(run({"--set", "web", "--name", "app", picture}), cli::exitOk) << err;
}

// ---- all or nothing ---------------------------------------------------------------------------

TEST_F(IconSet, AnExistingFileIsReplacedOnlyWithForceAndNothingIsWrittenWithout) {
    const std::string picture = put("logo.png", logo());
    fs::create_directories(path("logo-icons/web"));
    put("logo-icons/web/head.html", Bytes{'o', 'l', 'd'});
    // One existing file makes the whole run fail: the iOS files, which had no conflict, are not
    // written either.
    EXPECT_EQ(run({"--set", "web,ios", picture}), cli::exitFailed);
    EXPECT_NE(err.find("head.html already exists (--force replaces it)"), std::string::npos) << err;
    // Only the folder and the old head.html remain, nothing added beside them.
    EXPECT_EQ(tree("logo-icons"), (std::vector<std::string>{"web", "web/head.html"}));
    EXPECT_EQ(run({"--set", "web,ios", "--force", picture}), cli::exitOk) << err;
    EXPECT_NE(read("logo-icons/web/head.html"), (Bytes{'o', 'l', 'd'}));
    // With --force the run writes all nine files: seven web files from a PNG picture and two iOS
    // files.
    EXPECT_EQ(files("logo-icons").size(), 9u);
}

TEST_F(IconSet, AReadOnlyFileIsNeverReplaced) {
    const std::string picture = put("logo.png", logo());
    fs::create_directories(path("logo-icons/ios/AppIcon.appiconset"));
    const std::string json =
        put("logo-icons/ios/AppIcon.appiconset/Contents.json", Bytes{'{', '}'});
    ::chmod(json.c_str(), 0444);
    EXPECT_EQ(run({"--set", "all", "--force", picture}), cli::exitFailed);
    EXPECT_NE(err.find("Contents.json is read-only; not replaced"), std::string::npos) << err;
    // No other target of all is written, so the read-only file is the only file under the output
    // folder.
    EXPECT_EQ(files("logo-icons"),
              std::vector<std::string>{"ios/AppIcon.appiconset/Contents.json"});
    EXPECT_EQ(read("logo-icons/ios/AppIcon.appiconset/Contents.json"), (Bytes{'{', '}'}));
}

TEST_F(IconSet, AFileWhereAFolderMustBeIsNamed) {
    const std::string picture = put("logo.png", logo());
    fs::create_directories(path("logo-icons/android/res"));
    // A regular file named values sits where the Android set needs a folder.
    put("logo-icons/android/res/values", Bytes{'x'});
    EXPECT_EQ(run({"--set", "windows,android", "--force", picture}), cli::exitFailed);
    // The message names the full path of the file in the way, and the tree shows neither Windows
    // nor Android files were added.
    EXPECT_NE(err.find(path("logo-icons/android/res/values") + " is in the way"), std::string::npos)
        << err;
    EXPECT_EQ(tree("logo-icons"),
              (std::vector<std::string>{"android", "android/res", "android/res/values"}));
}

TEST_F(IconSet, APictureIsNeverWrittenOver) {
    fs::create_directories(path("set/linux/hicolor/scalable/apps"));
    // The picture is placed exactly where the Linux set writes its scalable SVG in the -o folder.
    const std::string picture = put("set/linux/hicolor/scalable/apps/logo.svg", svg());
    if (picture::SvgDocument::open(svg()).failure == picture::Failure::Unsupported)
        GTEST_SKIP() << "librsvg is not there";
    // Even with --force the run fails rather than overwrite its own input, which keeps its bytes.
    EXPECT_EQ(run({"--set", "linux", "--force", "-o", path("set"), picture}), cli::exitFailed);
    EXPECT_NE(err.find("is one of the pictures"), std::string::npos) << err;
    EXPECT_EQ(read("set/linux/hicolor/scalable/apps/logo.svg"), svg());
}

TEST_F(IconSet, AFailureInTheMiddleLeavesTheFilesAsTheyWere) {
    // The test needs a file-size limit to make writes fail partway, and is skipped where there is
    // none.
    if (!FileSizeLimit::available) GTEST_SKIP() << "no file-size limit to fill the disk with";
    // The photo's varied pixels give large PNGs, larger than the limit below.
    const std::string picture = put("logo.png", photo());
    fs::create_directories(path("logo-icons/web"));
    put("logo-icons/web/head.html", Bytes{'o', 'l', 'd'});
    const auto before = tree();
    int code = 0;
    {
        // The limit holds only inside this block, so the reads and listings after it are not
        // limited.
        FileSizeLimit limit(2048);  // the small files fit, the large ones do not
        code = run({"--set", "all", "--force", picture});
    }
    EXPECT_EQ(code, cli::exitFailed);
    EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
    // The tree must equal the one taken before, so temporary files and new folders are removed,
    // and the old head.html keeps its bytes although --force was given.
    EXPECT_EQ(tree(), before) << "no temporary file and no new folder is left";
    EXPECT_EQ(read("logo-icons/web/head.html"), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace icogen::test
