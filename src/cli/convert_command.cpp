#include "cli/convert_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>

#include "convert/file_read.h"
#include "convert/file_write.h"
#include "convert/modern_conversion.h"
#include "icogen/version.h"

namespace icogen::cli {
namespace {

constexpr const char* programName = "icogen-convert";

std::optional<convert::IconSizes> parseSizes(const std::string& text) {
    if (text == "16") return convert::IconSizes::Size16;
    if (text == "32") return convert::IconSizes::Size32;
    if (text == "16,32" || text == "32,16") return convert::IconSizes::Dual;
    return std::nullopt;
}

namespace fs = std::filesystem;

// Paths are kept as the user gave them, in the local encoding, and only taken apart at '/'.

// "photos/cat.jpg" -> "photos/cat"; "cat" -> "cat"; ".hidden" -> ".hidden".
std::string withoutExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > nameStart) return path.substr(0, dot);
    return path;
}

// "photos/cat.jpg" -> "cat.ico"; "cat" -> "cat.ico"; ".hidden" -> ".hidden.ico".
std::string iconName(const std::string& picturePath) {
    const std::string stem = withoutExtension(picturePath);
    const std::size_t slash = stem.rfind('/');
    return (slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".ico";
}

// The icon beside the picture: the picture's path with its extension replaced by .ico.
std::string besidePicture(const std::string& picturePath) {
    const std::size_t slash = picturePath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : picturePath.substr(0, slash + 1);
    return folder + iconName(picturePath);
}

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// What is at a path, a link followed; none when nothing (or a link leading nowhere) is there.
std::optional<struct stat> statOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool isFolder(const std::string& path) {
    const auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

// Anything at all at the path, a link leading nowhere included.
bool anythingAt(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

// The same file for the same absolute name, whichever way it was written.
std::string absoluteKey(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    return error ? path : absolute.lexically_normal().string();
}

// The reason, then the decoder's detail in brackets when it gave one:
// "damaged PNG file (CRC error in IDAT chunk)".
std::string failureReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                          const picture::Detail& detail = {}) {
    const auto kind = picture::sniffKind(bytes);
    const std::string kindName = kind ? std::string(picture::kindName(*kind)) : "";
    const std::string why = detail.empty() ? "" : " (" + std::string(detail.text()) + ")";
    switch (failure) {
        case picture::Failure::NotAPicture:
            return "not a picture icogen can read (BMP, JPEG, PNG, GIF, ICO, CUR, PCX or SVG)" +
                   why;
        case picture::Failure::Corrupt:
            return "damaged " + kindName + " file" + why;
        case picture::Failure::Unsupported:
            return "a kind of " + kindName + " file icogen cannot read" + why;
        case picture::Failure::TooLarge:
            return kindName + " picture too large to read" + why;
    }
    return "not a picture";
}

// Why a file given to --list or --extract is not looked inside.
std::string iconReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                       const picture::Detail& detail) {
    const auto kind = picture::sniffKind(bytes);
    if (failure == picture::Failure::NotAPicture ||
        (kind != picture::Kind::Ico && kind != picture::Kind::Cur))
        return "not an icon file (ICO or CUR)";
    return failureReason(failure, bytes, detail);
}

// Why the picture file was not read, from the reader itself. An Ok read gets here only when the
// file was empty.
std::string readReason(convert::ReadStatus status) {
    switch (status) {
        case convert::ReadStatus::Ok:
            return "empty file, not a picture";
        case convert::ReadStatus::NotFound:
            return "no such file";
        case convert::ReadStatus::NotARegularFile:
            return "not a regular file";
        case convert::ReadStatus::TooLarge:
            return "too large to read (over " + convert::maxReadSizeText() +
                   ", or more than the memory available)";
        case convert::ReadStatus::Unreadable:
            return "cannot be read";
    }
    return "cannot be read";
}

std::string writeReason(convert::WriteStatus status) {
    switch (status) {
        case convert::WriteStatus::Ok:
            return "written";
        case convert::WriteStatus::CannotCreate:
            return "the file cannot be created there";
        case convert::WriteStatus::WriteFailed:
            return "writing failed";
        case convert::WriteStatus::VerifyFailed:
            return "the file written did not read back the same";
        case convert::WriteStatus::RenameFailed:
            return "the file could not be put in place";
        case convert::WriteStatus::ReadOnly:
            return "the file is read-only";
    }
    return "writing failed";
}

// Whether both paths name one existing file: the same one under another name, through a link.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

class Reporter {
  public:
    explicit Reporter(std::ostream& err) : err_(err) {}
    void fail(const std::string& picture, const std::string& reason) {
        err_ << programName << ": " << picture << ": " << reason << '\n';
        failed_ = true;
    }
    bool failed() const { return failed_; }

  private:
    std::ostream& err_;
    bool failed_ = false;
};

// A picture file read whole, or false with the reason reported under its name.
bool readPicture(const std::string& path, convert::ReadResult& into, Reporter& report) {
    into = convert::readFile(path);
    if (into.ok() && !into.data().empty()) return true;
    report.fail(path, readReason(into.status));
    return false;
}

std::string requestReason(convert::RequestError error) {
    switch (error) {
        case convert::RequestError::BadSizes:
            return "the sizes must differ and lie between 1 and 256";
        case convert::RequestError::SourceNotListed:
            return "a --source size is not one of the icon's sizes";
        case convert::RequestError::SourceTwice:
            return "two --source pictures for one size";
    }
    return "the sizes cannot make an icon";
}

// The modern icon of the picture and its --source pictures into `icon`; false when it cannot
// be made, with the reason reported under the name of the picture at fault.
bool modernIcon(const std::string& pictureArg, const Options& options, ByteBuffer& icon,
                Reporter& report) {
    convert::ReadResult main;
    if (!readPicture(pictureArg, main, report)) return false;
    std::vector<convert::ReadResult> sourceFiles(options.sources.size());
    convert::ModernIconRequest request;
    request.sizes = *options.modernSizes;
    request.fit = options.fit;
    request.allPng = options.png;
    for (std::size_t i = 0; i < options.sources.size(); ++i) {
        const auto& [side, path] = options.sources[i];
        if (!readPicture(path, sourceFiles[i], report)) return false;
        request.sources.push_back({side, sourceFiles[i].data()});
    }
    convert::ModernIconResult made = convert::makeModernIcon(main.data(), request);
    if (made) {
        icon = std::move(made.icon);
        return true;
    }
    if (made.requestError) {
        report.fail(pictureArg, requestReason(*made.requestError));
        return false;
    }
    const picture::Failure failure = made.failure.value_or(picture::Failure::Corrupt);
    if (made.failedSource) {
        for (std::size_t i = 0; i < options.sources.size(); ++i) {
            if (options.sources[i].first != *made.failedSource) continue;
            report.fail(options.sources[i].second,
                        failureReason(failure, sourceFiles[i].data(), made.detail));
            return false;
        }
    }
    report.fail(pictureArg, failureReason(failure, main.data(), made.detail));
    return false;
}

// Converts one picture into `target`; false (with the reason reported) when it was not done.
// `targetNamed`: the user named the target file itself with -o.
bool convertOne(const std::string& pictureArg, const std::string& target, bool targetNamed,
                const Options& options, std::map<std::string, std::string>& made,
                Reporter& report) {
    const auto pictureInfo = statOf(pictureArg);
    if (!pictureInfo) {
        report.fail(pictureArg, "no such file");
        return false;
    }
    if (S_ISDIR(pictureInfo->st_mode)) {
        report.fail(pictureArg, "is a folder, not a picture");
        return false;
    }
    if (!S_ISREG(pictureInfo->st_mode)) {
        report.fail(pictureArg, "not a regular file");
        return false;
    }

    const std::string key = absoluteKey(target);
    if (const auto earlier = made.find(key); earlier != made.end()) {
        report.fail(pictureArg, "its icon " + target + " would replace the one just made from " +
                                    earlier->second);
        return false;
    }
    if (isFolder(target)) {
        report.fail(pictureArg, target + " is a folder");
        return false;
    }
    // The picture would be lost: only a file named with -o, together with --force, may be
    // converted over itself.
    if (sameFile(pictureArg, target) && !(targetNamed && options.force)) {
        report.fail(pictureArg, "its icon " + target +
                                    " is the picture itself; not written over it (-o with "
                                    "--force does that)");
        return false;
    }
    // Renaming over a protected file would take its protection away; --force does not either.
    if (convert::isWriteProtected(target.c_str())) {
        report.fail(pictureArg, target + " is read-only; not replaced");
        return false;
    }
    if (!options.force && anythingAt(target)) {
        report.fail(pictureArg, target + " already exists (--force replaces it)");
        return false;
    }

    ByteBuffer icon;
    try {
        if (options.modernSizes) {
            if (!modernIcon(pictureArg, options, icon, report)) return false;
        } else {
            picture::DecodeResult decoded;
            {
                const convert::ReadResult read = convert::readFile(pictureArg);
                if (!read.ok() || read.data().empty()) {
                    report.fail(pictureArg, readReason(read.status));
                    return false;
                }
                decoded = convert::decodeForConversion(read.data());
                if (!decoded) {
                    report.fail(pictureArg,
                                failureReason(decoded.failure, read.data(), decoded.detail));
                    return false;
                }
            }  // the file's bytes are released before the boards are drawn
            icon = convert::convertPicture(*decoded.picture, options.sizes).icon;
        }
    } catch (const std::bad_alloc&) {
        report.fail(pictureArg, "picture too large for the memory available");
        return false;
    } catch (const std::length_error&) {
        report.fail(pictureArg, "picture too large for the memory available");
        return false;
    }
    if (const auto status = convert::writeFileAtomically(target, icon);
        status != convert::WriteStatus::Ok) {
        report.fail(pictureArg, "cannot write " + target + ": " + writeReason(status));
        return false;
    }
    made.emplace(key, pictureArg);
    return true;
}

// --list: one line per image, the icon's name first when there are several icons.
void listIcons(const Options& options, std::ostream& out, Reporter& report) {
    const bool named = options.pictures.size() > 1;
    for (const std::string& path : options.pictures) {
        convert::ReadResult read;
        if (!readPicture(path, read, report)) continue;
        const picture::IconDirectory directory = picture::listIconEntries(read.data());
        if (!directory) {
            report.fail(path, iconReason(directory.failure, read.data(), directory.detail));
            continue;
        }
        for (const picture::IconEntry& entry : directory.entries)
            out << (named ? path + ": " : std::string()) << convert::describeEntry(entry) << '\n';
    }
}

// --extract: each image as NAME-SIZE.png beside its icon.
void extractIcons(const Options& options, Reporter& report) {
    for (const std::string& path : options.pictures) {
        convert::ReadResult read;
        if (!readPicture(path, read, report)) continue;
        const convert::Extraction extraction = convert::extractImages(read.data());
        if (extraction.failure) {
            report.fail(path, iconReason(*extraction.failure, read.data(), extraction.detail));
            continue;
        }
        const std::string base = withoutExtension(path);
        for (const convert::ExtractedImage& image : extraction.images) {
            const std::string target = base + "-" + image.suffix + ".png";
            if (image.png.empty()) {
                report.fail(path, "image " + std::to_string(image.index + 1) + " (" + image.suffix +
                                      ") cannot be read: " +
                                      std::string(picture::failureName(
                                          image.failure.value_or(picture::Failure::Corrupt))));
                continue;
            }
            if (isFolder(target)) {
                report.fail(path, target + " is a folder");
                continue;
            }
            if (convert::isWriteProtected(target.c_str())) {
                report.fail(path, target + " is read-only; not replaced");
                continue;
            }
            if (!options.force && anythingAt(target)) {
                report.fail(path, target + " already exists (--force replaces it)");
                continue;
            }
            if (const auto status = convert::writeFileAtomically(target, image.png);
                status != convert::WriteStatus::Ok)
                report.fail(path, "cannot write " + target + ": " + writeReason(status));
        }
    }
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> args) {
    Options options;
    auto error = [](std::string text) { return ParsedArguments{std::nullopt, std::move(text)}; };
    bool optionsEnded = false;
    bool classicSize = false;  // --size given
    bool favicon = false;
    bool sizesGiven = false;
    bool fitGiven = false;
    std::vector<std::string> sourceTexts;
    bool list = false;
    bool extract = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.pictures.push_back(arg);
            continue;
        }
        // An option's value, given as "--name=value" or as the next argument.
        auto value = [&](const std::string& name, std::string& into) {
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
                into = arg.substr(name.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        auto is = [&](const std::string& name) {
            return arg == name || arg.compare(0, name.size() + 1, name + "=") == 0;
        };
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-f" || arg == "--force") {
            options.force = true;
        } else if (is("--sizes")) {
            std::string text;
            if (!value("--sizes", text))
                return error("--sizes needs a list of sizes from 1 to 256, such as 16,32,48");
            auto sizes = convert::parseSizeList(text);
            if (!sizes)
                return error(
                    "--sizes takes different sizes from 1 to 256 separated by commas, "
                    "not '" +
                    text + "'");
            options.modernSizes = std::move(sizes);
            sizesGiven = true;
        } else if (arg == "--favicon") {
            options.modernSizes.emplace(convert::kFaviconSizes.begin(),
                                        convert::kFaviconSizes.end());
            favicon = true;
        } else if (is("--size")) {
            std::string text;
            if (!value("--size", text)) return error("--size needs a value: 16, 32 or 16,32");
            const auto sizes = parseSizes(text);
            if (!sizes) return error("--size takes 16, 32 or 16,32, not '" + text + "'");
            options.sizes = *sizes;
            classicSize = true;
        } else if (is("--fit")) {
            std::string text;
            if (!value("--fit", text))
                return error("--fit needs a value: contain, stretch or cover");
            if (text == "contain")
                options.fit = picture::Fit::Contain;
            else if (text == "stretch")
                options.fit = picture::Fit::Stretch;
            else if (text == "cover")
                options.fit = picture::Fit::Cover;
            else
                return error("--fit takes contain, stretch or cover, not '" + text + "'");
            fitGiven = true;
        } else if (arg == "--png") {
            options.png = true;
        } else if (is("--source")) {
            std::string text;
            if (!value("--source", text)) return error("--source needs SIZE=PICTURE");
            sourceTexts.push_back(text);
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--extract") {
            extract = true;
        } else if (arg == "-o" || is("--output")) {
            std::string text;
            if (!value(arg == "-o" ? "-o" : "--output", text) || text.empty())
                return error(arg + " needs a file or folder name");
            options.output = text;
        } else if (arg.compare(0, 2, "-o") == 0) {
            options.output = arg.substr(2);
        } else {
            return error("unknown option '" + arg + "'");
        }
    }
    if (options.help || options.version) return {std::move(options), {}};

    if (list && extract) return error("--list and --extract cannot be used together");
    if (list || extract) {
        const std::string mode = list ? "--list" : "--extract";
        if (classicSize || options.modernSizes || fitGiven || options.png || !sourceTexts.empty())
            return error(mode + " reads icons; it takes no sizes, --fit, --png or --source");
        if (options.output) return error(mode + " takes no -o");
        if (list && options.force) return error("--list writes nothing; it takes no --force");
        if (options.pictures.empty()) return error("no icon given");
        options.mode = list ? Mode::List : Mode::Extract;
        return {std::move(options), {}};
    }

    if (favicon && sizesGiven) return error("--favicon and --sizes cannot be used together");
    if (classicSize && options.modernSizes)
        return error(std::string(favicon ? "--favicon" : "--sizes") +
                     " and --size cannot be used together");
    if (!options.modernSizes) {
        if (fitGiven) return error("--fit needs --sizes or --favicon");
        if (options.png) return error("--png needs --sizes or --favicon");
        if (!sourceTexts.empty()) return error("--source needs --sizes or --favicon");
    }
    for (const std::string& text : sourceTexts) {
        const std::size_t equals = text.find('=');
        const auto side = equals == std::string::npos
                              ? std::nullopt
                              : convert::parseSizeList(std::string_view(text).substr(0, equals));
        if (!side || side->size() != 1 || equals + 1 >= text.size())
            return error("--source takes SIZE=PICTURE, such as 16=small.png, not '" + text + "'");
        const std::uint32_t size = side->front();
        const auto& sizes = *options.modernSizes;
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            return error("--source " + text + ": " + std::to_string(size) +
                         " is not one of the icon's sizes");
        for (const auto& [earlier, picture] : options.sources)
            if (earlier == size)
                return error("--source " + text + ": size " + std::to_string(size) +
                             " already has its picture");
        options.sources.emplace_back(size, text.substr(equals + 1));
    }
    if (options.pictures.empty()) return error("no picture given");
    if (!options.sources.empty() && options.pictures.size() != 1)
        return error("--source needs a single main picture");
    if (options.modernSizes) std::sort(options.modernSizes->begin(), options.modernSizes->end());
    return {std::move(options), {}};
}

std::string usageText() {
    return "Usage: icogen-convert --sizes LIST | --favicon [OPTION]... PICTURE...\n"
           "       icogen-convert --list ICON...\n"
           "       icogen-convert --extract [--force] ICON...\n"
           "       icogen-convert [--size 16|32|16,32] [-o OUTPUT] [--force] PICTURE...\n"
           "Converts pictures (BMP, JPEG, PNG, GIF, ICO, CUR, PCX, SVG) into Windows icon files,\n"
           "and looks inside icon files.\n"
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
           "                       to write them into (default: beside each picture)\n"
           "  -f, --force          replace files that already exist (never a read-only one,\n"
           "                       nor the picture itself unless -o names it)\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was done; 1 when any was not (each such file is\n"
           "named on standard error, the others are still done); 2 when the command line is\n"
           "wrong.\n";
}

std::string versionText() {
    return std::string(programName) + " " + ICOGEN_VERSION + "\n";
}

int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.options) {
        err << programName << ": " << parsed.error << "\n\n" << usageText();
        return exitUsage;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        out << usageText();
        return exitOk;
    }
    if (options.version) {
        out << versionText();
        return exitOk;
    }

    if (options.mode != Mode::Convert) {
        Reporter report(err);
        if (options.mode == Mode::List)
            listIcons(options, out, report);
        else
            extractIcons(options, report);
        return report.failed() ? exitFailed : exitOk;
    }

    // Where each icon goes.
    std::optional<std::string> folder;
    std::optional<std::string> singleTarget;
    if (options.output) {
        const std::string& output = *options.output;
        const bool outputIsFolder = isFolder(output);
        if (options.pictures.size() == 1 && !outputIsFolder) {
            singleTarget = output;
        } else if (statOf(output) && !outputIsFolder) {
            err << programName << ": " << output
                << ": with several pictures the output must be a folder\n\n"
                << usageText();
            return exitUsage;
        } else {
            std::error_code error;
            if (!outputIsFolder && (fs::create_directories(fs::path(output), error), error)) {
                err << programName << ": " << output << ": cannot create the folder\n";
                return exitFailed;
            }
            folder = output;
        }
    }

    Reporter report(err);
    std::map<std::string, std::string> made;
    for (const std::string& pictureArg : options.pictures) {
        const std::string target = singleTarget ? *singleTarget
                                   : folder     ? inFolder(*folder, iconName(pictureArg))
                                                : besidePicture(pictureArg);
        convertOne(pictureArg, target, singleTarget.has_value(), options, made, report);
    }
    return report.failed() ? exitFailed : exitOk;
}

}  // namespace icogen::cli
