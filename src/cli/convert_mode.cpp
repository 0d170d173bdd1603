// Pictures to icons: the classic icon the window saves, or the modern one with any sizes.
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>

#include "cli/modes.h"
#include "cli/output_paths.h"
#include "cli/reasons.h"
#include "cli/report.h"
#include "cli/target_check.h"
#include "convert/file_system.h"
#include "convert/modern_conversion.h"

namespace icogen::cli {
namespace {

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

// The classic icon of the picture into `icon`; false (reported) when it cannot be made.
bool classicIcon(const std::string& pictureArg, const Options& options, ByteBuffer& icon,
                 Reporter& report) {
    picture::DecodeResult decoded;
    {
        convert::ReadResult read;
        if (!readPicture(pictureArg, read, report)) return false;
        decoded = convert::decodeForConversion(read.data());
        if (!decoded) {
            report.fail(pictureArg, failureReason(decoded.failure, read.data(), decoded.detail));
            return false;
        }
    }  // the file's bytes are released before the boards are drawn
    icon = convert::convertPicture(*decoded.picture, options.sizes).icon;
    return true;
}

// Converts one picture into `target`; false (with the reason reported) when it was not done.
// `targetNamed`: the user named the target file itself with -o.
bool convertOne(const std::string& pictureArg, const std::string& target, bool targetNamed,
                const Options& options, std::map<std::string, std::string>& made,
                Reporter& report) {
    switch (convert::pathKind(pictureArg)) {
        case convert::PathKind::Nothing:
            report.fail(pictureArg, "no such file");
            return false;
        case convert::PathKind::Folder:
            report.fail(pictureArg, "is a folder, not a picture");
            return false;
        case convert::PathKind::Other:
            report.fail(pictureArg, "not a regular file");
            return false;
        case convert::PathKind::File:
            break;
    }

    const std::string key = convert::absoluteKey(target);
    if (const auto earlier = made.find(key); earlier != made.end()) {
        report.fail(pictureArg, "its icon " + target + " would replace the one just made from " +
                                    earlier->second);
        return false;
    }
    // The picture would be lost: only a file named with -o, together with --force, may be
    // converted over itself.
    if (convert::sameFile(pictureArg, target) && !(targetNamed && options.force)) {
        report.fail(pictureArg, "its icon " + target +
                                    " is the picture itself; not written over it (-o with "
                                    "--force does that)");
        return false;
    }
    if (const auto refused = checkTarget(target, options.force)) {
        report.fail(pictureArg, *refused);
        return false;
    }

    ByteBuffer icon;
    try {
        const bool done = options.modernSizes ? modernIcon(pictureArg, options, icon, report)
                                              : classicIcon(pictureArg, options, icon, report);
        if (!done) return false;
    } catch (const std::bad_alloc&) {
        report.fail(pictureArg, kOutOfMemory);
        return false;
    } catch (const std::length_error&) {
        report.fail(pictureArg, kOutOfMemory);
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

int convertPictures(const Options& options, std::ostream& err) {
    // Where each icon goes.
    std::optional<std::string> folder;
    std::optional<std::string> singleTarget;
    if (options.output) {
        const std::string& output = *options.output;
        const convert::PathKind kind = convert::pathKind(output);
        if (options.pictures.size() == 1 && kind != convert::PathKind::Folder) {
            singleTarget = output;
        } else if (kind != convert::PathKind::Nothing && kind != convert::PathKind::Folder) {
            err << kProgramName << ": " << output
                << ": with several pictures the output must be a folder\n\n"
                << usageText();
            return exitUsage;
        } else {
            if (kind != convert::PathKind::Folder && !convert::makeFolders(output)) {
                err << kProgramName << ": " << output << ": cannot create the folder\n";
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
