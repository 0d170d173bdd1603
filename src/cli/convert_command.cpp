#include "cli/convert_command.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>

#include "convert/file_read.h"
#include "convert/file_write.h"

#ifndef ICOGEN_VERSION
#define ICOGEN_VERSION "1.1.0.0"
#endif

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

// "photos/cat.jpg" -> "cat.ico"; "cat" -> "cat.ico"; ".hidden" -> ".hidden.ico".
std::string iconName(const std::string& picturePath) {
    const std::size_t slash = picturePath.rfind('/');
    std::string name = slash == std::string::npos ? picturePath : picturePath.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name + ".ico";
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

std::string failureReason(picture::Failure failure, std::span<const std::uint8_t> bytes) {
    const auto kind = picture::sniffKind(bytes);
    const std::string kindName = kind ? std::string(picture::kindName(*kind)) : "";
    switch (failure) {
        case picture::Failure::NotAPicture:
            return "not a picture icogen can read (BMP, JPEG, PNG, GIF, ICO, CUR, PCX or SVG)";
        case picture::Failure::Corrupt:
            return "damaged " + kindName + " file";
        case picture::Failure::Unsupported:
            return "a kind of " + kindName + " file icogen cannot read";
        case picture::Failure::TooLarge:
            return kindName + " picture too large to read";
    }
    return "not a picture";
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
        picture::DecodeResult decoded;
        {
            const convert::ReadResult read = convert::readFile(pictureArg);
            if (!read.ok() || read.data().empty()) {
                report.fail(pictureArg, readReason(read.status));
                return false;
            }
            decoded = convert::decodeForConversion(read.data());
            if (!decoded) {
                report.fail(pictureArg, failureReason(decoded.failure, read.data()));
                return false;
            }
        }  // the file's bytes are released before the boards are drawn
        icon = convert::convertPicture(*decoded.picture, options.sizes).icon;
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

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> args) {
    Options options;
    auto error = [](std::string text) { return ParsedArguments{std::nullopt, std::move(text)}; };
    bool optionsEnded = false;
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
        } else if (is("--size")) {
            std::string text;
            if (!value("--size", text)) return error("--size needs a value: 16, 32 or 16,32");
            const auto sizes = parseSizes(text);
            if (!sizes) return error("--size takes 16, 32 or 16,32, not '" + text + "'");
            options.sizes = *sizes;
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
    if (options.pictures.empty()) return error("no picture given");
    return {std::move(options), {}};
}

std::string usageText() {
    return "Usage: icogen-convert [--size 16|32|16,32] [-o OUTPUT] [--force] PICTURE...\n"
           "Converts pictures (BMP, JPEG, PNG, GIF, ICO, CUR, PCX) into Windows icon files with\n"
           "uncompressed 24-bit images: the same icons the icogen window saves.\n"
           "\n"
           "  --size 16|32|16,32   the icon's images: 16x16, 32x32 (the default) or both\n"
           "  -o, --output OUTPUT  with one picture, the icon file to write (default: the\n"
           "                       picture's name with .ico); with several pictures, the folder\n"
           "                       to write them into (default: beside each picture)\n"
           "  -f, --force          replace icon files that already exist (never a read-only\n"
           "                       one, nor the picture itself unless -o names it)\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Exit status: 0 when every picture was converted; 1 when any was not (each such\n"
           "picture is named on standard error, the others are still converted); 2 when the\n"
           "command line is wrong.\n";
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
