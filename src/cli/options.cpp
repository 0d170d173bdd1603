/*
 * Turns the command's words into Options in two passes. parseArguments walks the words, looks each
 * option up in the kOptions table and lets that row's apply function store its value in a Reading,
 * recording the option's long name. Once every word is read, checkCombinations uses those recorded
 * names to refuse options that do not go together, picks the mode and checks the --source texts
 * against sizes that are only then final. --help and --version skip that second pass. The set-name
 * and colour checks used elsewhere and the usage text live here too.
 */
#include "cli/options.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "cli/size_list.h"
#include "convert/file_system.h"
#include "convert/modern_conversion.h"
#include "icon/icon_format.h"
#include "iconset/set_plan.h"
#include "picture/svg.h"

namespace icogen::cli {
namespace {

// Only these exact texts are accepted, so "16, 32" with a space or "32,32" gives none.
std::optional<convert::IconSizes> parseClassicSizes(const std::string& text) {
    if (text == "16") return convert::IconSizes::Size16;
    if (text == "32") return convert::IconSizes::Size32;
    if (text == "16,32" || text == "32,16") return convert::IconSizes::Dual;
    return std::nullopt;
}

// What the command line has said so far: the options, which of them were given (by their long
// names), and the values that can only be checked once everything is read.
struct Reading {
    // The options are filled in as each word is applied, and are later completed by the
    // combination checks.
    Options options;
    // Holds the long names that were applied. Since they are views of the table's string literals,
    // they stay valid, and -o and --output count as the same option.
    std::set<std::string_view> given;
    // Kept raw because a --source may come before the --sizes or --set that decides which sizes it
    // may name.
    std::vector<std::string> sourceTexts;
};

using Error = std::optional<std::string>;

// One option: its names, the words for a missing value (empty for an option without one), and
// what it does with its value.
struct OptionRow {
    std::string_view name;       // "--sizes"
    std::string_view shortName;  // "-o", or empty
    // A non-empty text means the option takes a value; the text is also the error for a missing
    // one.
    std::string_view needs;      // the error when the value is missing; empty: takes no value
    // Returns an error text to stop parsing, or nothing on success. The lambdas capture nothing,
    // so they convert to this pointer.
    Error (*apply)(Reading& r, const std::string& value);
};

// An option given twice simply applies again, so the last --size, --fit, --sizes or --output wins,
// while each --source adds another text.
constexpr OptionRow kOptions[] = {
    {"--help", "-h", "",
     [](Reading& r, const std::string&) -> Error {
         r.options.help = true;
         return {};
     }},
    {"--version", "", "",
     [](Reading& r, const std::string&) -> Error {
         r.options.version = true;
         return {};
     }},
    {"--force", "-f", "",
     [](Reading& r, const std::string&) -> Error {
         r.options.force = true;
         return {};
     }},
    {"--sizes", "", "--sizes needs a list of sizes from 1 to 256, such as 16,32,48",
     [](Reading& r, const std::string& text) -> Error {
         auto sizes = parseSizeList(text, icon::maxSide(icon::ImageOutput::Ico));
         if (!sizes)
             return "--sizes takes different sizes from 1 to 256 separated by commas, not '" +
                    text + "'";
         r.options.modernSizes = std::move(sizes);
         return {};
     }},
    {"--favicon", "", "",
     [](Reading& r, const std::string&) -> Error {
         // Writes the same slot as --sizes, so the later checks treat the two alike. Giving both
         // is refused through the recorded names, not here.
         r.options.modernSizes.emplace(convert::kFaviconSizes.begin(),
                                       convert::kFaviconSizes.end());
         return {};
     }},
    {"--size", "", "--size needs a value: 16, 32 or 16,32",
     [](Reading& r, const std::string& text) -> Error {
         const auto sizes = parseClassicSizes(text);
         if (!sizes) return "--size takes 16, 32 or 16,32, not '" + text + "'";
         r.options.sizes = *sizes;
         return {};
     }},
    {"--fit", "", "--fit needs a value: contain, stretch or cover",
     [](Reading& r, const std::string& text) -> Error {
         const auto fit = picture::fitFromName(text);
         if (!fit) return "--fit takes contain, stretch or cover, not '" + text + "'";
         r.options.fit = *fit;
         return {};
     }},
    {"--png", "", "",
     [](Reading& r, const std::string&) -> Error {
         r.options.png = true;
         return {};
     }},
    {"--source", "", "--source needs SIZE=PICTURE",
     [](Reading& r, const std::string& text) -> Error {
         // The text is only stored here. readSources splits and checks it once the sizes are
         // known.
         r.sourceTexts.push_back(text);
         return {};
     }},
    {"--set", "", "--set needs a list of targets, such as all or windows,web",
     [](Reading& r, const std::string& text) -> Error {
         auto platforms = iconset::parsePlatforms(text);
         if (!platforms)
             return "--set takes windows, macos, linux, web, android, ios or all, separated by "
                    "commas, not '" +
                    text + "'";
         r.options.set.platforms = std::move(*platforms);
         return {};
     }},
    {"--name", "", "--name needs a name for the files",
     [](Reading& r, const std::string& text) -> Error {
         if (!isSetName(text))
             return "--name takes a file name without '/', a leading '.' or control "
                    "characters, not '" +
                    text + "'";
         r.options.set.name = text;
         return {};
     }},
    {"--background", "", "--background needs a colour, such as #FFFFFF",
     [](Reading& r, const std::string& text) -> Error {
         const auto color = parseColor(text);
         if (!color) return "--background takes a colour as #RRGGBB or #RGB, not '" + text + "'";
         r.options.set.background = *color;
         return {};
     }},
    {"--padding", "", "--padding needs a percentage from 0 to 40",
     [](Reading& r, const std::string& text) -> Error {
         // parseSizeList is reused to read one number up to 40. The text "0" is let through on its
         // own and never reaches value->front(). For example, "15" gives 15, "0" gives 0, and
         // "10,20" is refused because its list has two entries.
         const auto value = parseSizeList(text, 40);
         if (text != "0" && (!value || value->size() != 1))
             return "--padding takes a percentage from 0 to 40, not '" + text + "'";
         r.options.set.padding = text == "0" ? 0 : value->front();
         return {};
     }},
    {"--web-path", "", "--web-path needs the address the web files are served from",
     [](Reading& r, const std::string& text) -> Error {
         // Refuses an empty text or any control character (below 0x20, or DEL). Anything else is
         // kept exactly as written.
         if (text.empty() || std::any_of(text.begin(), text.end(), [](char c) {
                 return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
             }))
             return "--web-path takes an address such as / or /static/icons/, not '" + text + "'";
         r.options.set.webPath = text;
         return {};
     }},
    {"--list", "", "", [](Reading&, const std::string&) -> Error { return {}; }},
    {"--extract", "", "", [](Reading&, const std::string&) -> Error { return {}; }},
    {"--output", "-o", "needs a file or folder name",
     [](Reading& r, const std::string& text) -> Error {
         // An empty value never gets here, because parseArguments refuses it for this option
         // first.
         r.options.output = text;
         return {};
     }},
};

// A linear scan that matches either the long name or a non-empty short name. It gives null for an
// unknown name.
const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
    return nullptr;
}

// The --source texts, checked against the sizes they must be one of: SIZE=PICTURE, the size
// one of `sizes` (`whose` says which they are), no size twice.
Error readSources(Reading& r, const std::vector<std::uint32_t>& sizes, std::string_view whose) {
    // Each text is split at its first '='. The left part must read as exactly one size and the
    // right part must not be empty. For example, with sizes {16, 32}, "16=small.png" adds (16,
    // "small.png"), "16=a=b.png" keeps "a=b.png", "16=" is refused, and "64=x.png" is refused as
    // not one of the sizes. The first bad text ends the check.
    Options& options = r.options;
    for (const std::string& text : r.sourceTexts) {
        const std::size_t equals = text.find('=');
        const auto side = equals == std::string::npos
                              ? std::nullopt
                              : parseSizeList(std::string_view(text).substr(0, equals),
                                              icon::maxSide(icon::ImageOutput::Png));
        if (!side || side->size() != 1 || equals + 1 >= text.size())
            return "--source takes SIZE=PICTURE, such as 16=small.png, not '" + text + "'";
        const std::uint32_t size = side->front();
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            return "--source " + text + ": " + std::to_string(size) + " is not one of " +
                   std::string(whose);
        for (const auto& [earlier, picture] : options.sources)
            if (earlier == size)
                return "--source " + text + ": size " + std::to_string(size) +
                       " already has its picture";
        options.sources.emplace_back(size, text.substr(equals + 1));
    }
    return {};
}

// --set and the options only it takes.
constexpr std::string_view kSetOnly[] = {"--name", "--background", "--padding", "--web-path"};

// The options of --set, once all are read.
Error checkSet(Reading& r) {
    // --size, --sizes, --favicon and --png are refused with --set, while --fit is not in that
    // list. The --source sizes are checked against the plain sides of the planned set for the
    // chosen platforms.
    Options& options = r.options;
    for (const std::string_view other : {"--size", "--sizes", "--favicon", "--png"})
        if (r.given.contains(other))
            return "--set and " + std::string(other) + " cannot be used together";
    if (options.pictures.empty()) return std::string("no picture given");
    if (options.pictures.size() > 1) return std::string("--set takes exactly one picture");
    iconset::SetRequest request;
    request.platforms = options.set.platforms;
    request.svg = true;
    if (const Error e = readSources(r, iconset::plainSides(iconset::planSet(request)),
                                    "the sizes of the plain images of these targets"))
        return e;
    options.mode = Mode::Set;
    return {};
}

// Which options go together, once all are read.
Error checkCombinations(Reading& r) {
    // The checks run in a fixed order. First the --list/--extract and --set clashes, then the
    // whole --set path. After that come the set-only options, then the list/extract path, and last
    // the convert path. The first failing check decides the message.
    Options& options = r.options;
    const auto has = [&](std::string_view name) { return r.given.contains(name); };
    const bool list = has("--list");
    const bool extract = has("--extract");
    if (list && extract) return "--list and --extract cannot be used together";
    if (has("--set") && (list || extract))
        return std::string("--set and ") + (list ? "--list" : "--extract") +
               " cannot be used together";
    if (has("--set")) return checkSet(r);
    for (const std::string_view setOnly : kSetOnly)
        if (has(setOnly)) return std::string(setOnly) + " needs --set";
    if (list || extract) {
        // modernSizes and png are tested through their values, so --sizes and --favicon are both
        // caught.
        const std::string mode = list ? "--list" : "--extract";
        if (has("--size") || options.modernSizes || has("--fit") || options.png ||
            !r.sourceTexts.empty())
            return mode + " reads icons; it takes no sizes, --fit, --png or --source";
        if (options.output) return mode + " takes no -o";
        // --force is refused only for --list. --extract writes PNG files and may replace them.
        if (list && options.force) return std::string("--list writes nothing; it takes no --force");
        if (options.pictures.empty()) return std::string("no icon given");
        options.mode = list ? Mode::List : Mode::Extract;
        return {};
    }

    if (has("--favicon") && has("--sizes"))
        return std::string("--favicon and --sizes cannot be used together");
    // Names whichever of --favicon or --sizes was given, since both fill modernSizes.
    if (has("--size") && options.modernSizes)
        return std::string(has("--favicon") ? "--favicon" : "--sizes") +
               " and --size cannot be used together";
    // The classic icon has no fit, PNG storage or per-size pictures, so these options need modern
    // sizes.
    if (!options.modernSizes) {
        if (has("--fit")) return std::string("--fit needs --sizes or --favicon");
        if (options.png) return std::string("--png needs --sizes or --favicon");
        if (!r.sourceTexts.empty()) return std::string("--source needs --sizes or --favicon");
    } else if (const Error e = readSources(r, *options.modernSizes, "the icon's sizes")) {
        return e;
    }
    if (options.pictures.empty()) return std::string("no picture given");
    // The sources belong to one main picture, so they cannot be shared across several.
    if (!options.sources.empty() && options.pictures.size() != 1)
        return std::string("--source needs a single main picture");
    // Sorted after readSources, which only looks sizes up, so the icon's sizes end in ascending
    // order.
    if (options.modernSizes) std::sort(options.modernSizes->begin(), options.modernSizes->end());
    return {};
}

}  // namespace

// For example, "my app" passes, while ".hidden", "a/b" and "" do not. Any character
// convert::isSeparator accepts is refused as well as '/'.
bool isSetName(const std::string& name) {
    return !name.empty() && name[0] != '.' && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || convert::isSeparator(c) || static_cast<unsigned char>(c) < 0x20 ||
               c == 0x7F;
    });
}

// The length is checked first, so only the digits actually read are used. For "#RGB", each digit
// is used twice: "#1a2" gives the nibbles 1,1,a,a,2,2, which is 0x11AA22. "#FFFFFF" gives
// 0xFFFFFF.
std::optional<std::uint32_t> parseColor(std::string_view text) {
    if (text.size() != 4 && text.size() != 7) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    std::uint32_t digits[6];
    const std::size_t count = text.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i + 1];
        if (c >= '0' && c <= '9')
            digits[i] = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digits[i] = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digits[i] = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    std::uint32_t rgb = 0;
    for (std::size_t i = 0; i < 6; ++i) rgb = rgb << 4 | digits[count == 3 ? i / 2 : i];
    return rgb;
}

// A word shorter than two characters, not starting with '-', or after "--" is a picture, so a lone
// "-" is a picture. A value that is not attached is always the next word, even one starting with
// '-', so "--size -o" gives "--size" the text "-o".
ParsedArguments parseArguments(std::span<const std::string> args) {
    Reading r;
    auto error = [](std::string text) { return ParsedArguments{std::nullopt, std::move(text)}; };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            r.options.pictures.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value", "--name value", "-o value" or "-ovalue".
        const std::size_t equals = arg.find('=');
        const bool longForm = arg.starts_with("--");
        std::string_view name = longForm ? std::string_view(arg).substr(0, equals) : arg;
        const OptionRow* row = findOption(name);
        std::optional<std::string> attached;
        if (longForm && equals != std::string::npos) {
            attached = arg.substr(equals + 1);
        } else if (!row && !longForm && arg.size() > 2) {
            // A short option with its value attached.
            row = findOption(std::string_view(arg).substr(0, 2));
            // A short option without a value cannot take attached text. For example, "-fo" becomes
            // an unknown option, while "-ofile.ico" gives -o the value "file.ico".
            if (row && row->needs.empty()) row = nullptr;
            if (row) attached = arg.substr(2);
        }
        // Attached text on an option without a value, such as "--force=yes", is refused the same
        // way as an unknown name.
        if (!row || (attached && row->needs.empty())) return error("unknown option '" + arg + "'");
        // The output's error names the option as it was written ("-o", "--output=").
        const bool isOutput = row->name == "--output";
        // For -o the missing-value message starts with the word as written, for example "-o needs
        // a file or folder name" or "--output= needs a file or folder name".
        const std::string missing = (isOutput ? arg + " " : "") + std::string(row->needs);
        std::string value;
        if (!row->needs.empty()) {
            if (attached)
                value = *attached;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return error(missing);
            // Only the output refuses an empty value here. Other options leave the empty text to
            // their apply function.
            if (isOutput && value.empty()) return error(missing);
        }
        if (Error e = row->apply(r, value)) return error(std::move(*e));
        // The name is recorded only after apply succeeds, under the long name whichever form was
        // written.
        r.given.insert(row->name);
    }
    // --help and --version return before any combination check, so for example "--help --list
    // --extract" is not an error.
    if (r.options.help || r.options.version) return {std::move(r.options), {}};
    if (Error e = checkCombinations(r)) return error(std::move(*e));
    return {std::move(r.options), {}};
}

// Only the list of formats depends on picture::svgReadable(); the rest of the text is fixed.
std::string usageText() {
    // A build that draws no SVG (the Windows one) does not name it.
    const std::string converts =
        picture::svgReadable()
            ? "Converts pictures (BMP, JPEG, PNG, GIF, ICO, CUR, ICNS, PCX, SVG) into Windows\n"
              "icon files, and looks inside icon files.\n"
            : "Converts pictures (BMP, JPEG, PNG, GIF, ICO, CUR, ICNS, PCX) into Windows icon\n"
              "files, and looks inside icon files.\n";
    return "Usage: icogen-convert --set TARGETS [OPTION]... PICTURE\n"
           "       icogen-convert --sizes LIST | --favicon [OPTION]... PICTURE...\n"
           "       icogen-convert --list ICON...\n"
           "       icogen-convert --extract [--force] ICON...\n"
           "       icogen-convert [--size 16|32|16,32] [-o OUTPUT] [--force] PICTURE...\n" +
           converts +
           "\n"
           "Every platform's app icons from one picture:\n"
           "  --set TARGETS        windows, macos, linux, web, android, ios, separated by\n"
           "                       commas, or all; into the folder NAME-icons beside the\n"
           "                       picture (or -o FOLDER), all files or none\n"
           "  --name NAME          the name in file names and the web manifest (default: the\n"
           "                       picture's name)\n"
           "  --background COLOR   #RRGGBB or #RGB behind the opaque images (the iOS icon, the\n"
           "                       apple-touch-icon, the maskable web icon, Android's round\n"
           "                       icon) and in the manifest and Android's colour (#FFFFFF)\n"
           "  --padding PERCENT    the margin of the iOS and apple-touch icons, 0 to 40 (10)\n"
           "  --web-path PREFIX    where the web files are served from, for head.html and the\n"
           "                       manifest (default: /)\n"
           "  with --set, --fit shapes the plain images and --source SIZE=PICTURE takes any\n"
           "  of their sizes (up to 1024) from a picture of its own\n"
           "\n"
           "Icons with any sizes and real transparency:\n"
           "  --sizes LIST         one icon with an image for each size in LIST, sizes from 1\n"
           "                       to 256 separated by commas (16,24,32,48,256); each image has\n"
           "                       32-bit colour with alpha, the 256 one is stored as PNG\n"
           "  --favicon            the same as --sizes 16,32,48\n"
           "  --fit contain|stretch|cover\n"
           "                       contain (the default) keeps the picture's shape and centres\n"
           "                       it on transparent pixels; stretch fills the square; cover\n"
           "                       fills it and crops the middle\n"
           "  --png                store every size as PNG, not only 256\n"
           "  --source SIZE=PICTURE\n"
           "                       take that size from a picture of its own (one of LIST; with\n"
           "                       a single main picture; may be given for several sizes)\n"
           "\n"
           "Looking inside icons:\n"
           "  --list ICON...       one line for each image: size, depth, BMP or PNG, bytes\n"
           "  --extract ICON...    write each image as a PNG beside its icon, named NAME-48.png\n"
           "                       (NAME-48-2.png for a second 48x48 image)\n"
           "\n"
           "The classic icons the icogen window saves (uncompressed 24-bit images):\n"
           "  --size 16|32|16,32   the icon's images: 16x16, 32x32 (the default) or both\n"
           "\n"
           "For every conversion:\n"
           "  -o, --output OUTPUT  with one picture, the icon file to write (default: the\n"
           "                       picture's name with .ico); with several pictures, the folder\n"
           "                       to write them into (default: beside each picture); with\n"
           "                       --set, the set's folder\n"
           "  -f, --force          replace files that already exist (never a read-only one,\n"
           "                       nor the picture itself unless -o names it)\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was done; 1 when any was not (each such file is\n"
           "named on standard error, the others are still done); 2 when the command line is\n"
           "wrong.\n";
}

}  // namespace icogen::cli
