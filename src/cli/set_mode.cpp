// --set: every platform's app icons from one picture, written all or nothing.
#include <new>
#include <ostream>
#include <stdexcept>

#include "cli/modes.h"
#include "cli/output_paths.h"
#include "cli/reasons.h"
#include "cli/report.h"
#include "cli/target_check.h"
#include "convert/file_system.h"
#include "iconset/make_set.h"
#include "iconset/set_plan.h"
#include "iconset/write_set.h"
#include "picture/picture.h"

namespace icogen::cli {
namespace {

// The folder without separators at its end ("out/" -> "out"; "/" stays).
std::string trimmedFolder(std::string folder) {
    while (folder.size() > 1 && convert::isSeparator(folder.back())) folder.pop_back();
    // The size check keeps a lone "/" from being trimmed to nothing.
    return folder;
}

// Every reason a planned file may not be written, reported; true when there was none. Nothing
// is written or made here.
bool checkTargets(const std::string& folder, const std::vector<iconset::PlannedFile>& plan,
                  const Options& options, Reporter& report) {
    // Every problem with the set is reported under the main picture's argument.
    const std::string& pictureArg = options.pictures.front();
    bool clear = true;
    std::vector<std::string> paths;
    for (const iconset::PlannedFile& f : plan) paths.push_back(f.path);
    // Only an existing file or another non-folder in the place of a folder of the set blocks it; a
    // folder or nothing there passes.
    for (const std::string& inner : iconset::foldersOf(folder, paths)) {
        const convert::PathKind kind = convert::pathKind(inner);
        if (kind == convert::PathKind::File || kind == convert::PathKind::Other) {
            report.fail(pictureArg, inner + " is in the way of a folder of the set");
            clear = false;
        }
    }
    for (const std::string& path : paths) {
        // The folder arrives trimmed, so joining with '/' gives one separator: "out" and "a.png"
        // give "out/a.png".
        const std::string target = folder + '/' + path;
        // The main picture and every --source picture are compared, so no output replaces a
        // picture the set is made from.
        bool itself = convert::sameFile(pictureArg, target);
        for (const auto& source : options.sources)
            itself = itself || convert::sameFile(source.second, target);
        // When a target is one of the pictures, checkTarget is not consulted for it.
        if (itself) {
            report.fail(pictureArg, target + " is one of the pictures; not written over it");
            clear = false;
        } else if (const auto refused = checkTarget(target, options.force)) {
            report.fail(pictureArg, *refused);
            clear = false;
        }
    }
    // All targets are checked and every problem is reported before this returns.
    return clear;
}

}  // namespace

// Steps run in this order: name, folder, reading, sniffing, planning, checking targets, making and
// writing. Nothing is written unless every earlier step succeeds, and output goes to out only
// after a successful write.
int makeIconSet(const Options& options, std::ostream& out, std::ostream& err) {
    Reporter report(err);
    const std::string& pictureArg = options.pictures.front();

    iconset::SetRequest request;
    request.platforms = options.set.platforms;
    // Without --name the picture's stem is used: "photos/cat.jpg" gives "cat".
    request.name = options.set.name.value_or(stemOf(pictureArg));
    // A name isSetName rejects is a usage error (exit 2), followed by the usage text.
    if (!isSetName(request.name)) {
        err << kProgramName << ": " << pictureArg << ": '" << request.name
            << "' cannot name the files; give one with --name\n\n"
            << usageText();
        return exitUsage;
    }
    request.look.background = options.set.background;
    request.look.paddingPercent = options.set.padding;
    request.webPath = options.set.webPath;
    // Without --output the folder sits beside the picture: "photos/cat.jpg" gives
    // "photos/cat-icons". A given folder loses its trailing separators.
    const std::string folder =
        trimmedFolder(options.output.value_or(folderOf(pictureArg) + request.name + "-icons"));

    convert::ReadResult main;
    if (!readPicture(pictureArg, main, report)) return exitFailed;
    // Sized once to match the sources; each is read in order, and the first that cannot be read
    // ends the run.
    std::vector<convert::ReadResult> sourceFiles(options.sources.size());
    iconset::SetInput input;
    input.picture = main.data();
    input.fit = options.fit;
    input.look = request.look;
    for (std::size_t i = 0; i < options.sources.size(); ++i) {
        if (!readPicture(options.sources[i].second, sourceFiles[i], report)) return exitFailed;
        input.sources.push_back({options.sources[i].first, sourceFiles[i].data()});
    }
    // Only the main picture is sniffed here; its kind must be known before planning, since planSet
    // is told whether it is SVG.
    const auto kind = picture::sniffKind(main.data());
    if (!kind) {
        report.fail(pictureArg, failureReason(picture::Failure::NotAPicture, main.data()));
        return exitFailed;
    }
    request.svg = kind == picture::Kind::Svg;

    const std::vector<iconset::PlannedFile> plan = iconset::planSet(request);
    if (!checkTargets(folder, plan, options, report)) return exitFailed;

    iconset::MadeSet made;
    // Running out of memory while making the set is reported like a picture too large to read.
    try {
        made = iconset::makeSet(plan, input);
    } catch (const std::bad_alloc&) {
        made.failure = picture::Failure::TooLarge;
    } catch (const std::length_error&) {
        made.failure = picture::Failure::TooLarge;
    }
    if (!made) {
        // failedSource names a size; every --source given for that size is reported, with its own
        // bytes for the kind name.
        if (made.failedSource) {
            for (std::size_t i = 0; i < options.sources.size(); ++i)
                if (options.sources[i].first == *made.failedSource)
                    report.fail(options.sources[i].second,
                                failureReason(*made.failure, sourceFiles[i].data(), made.detail));
        } else {
            report.fail(pictureArg, failureReason(*made.failure, main.data(), made.detail));
        }
        return exitFailed;
    }

    const iconset::SetWriteResult written = iconset::writeSet(folder, made.files);
    if (!written.ok()) {
        // undone tells whether the write was fully rolled back or files already in place could not
        // all be restored.
        report.fail(pictureArg, "cannot write " + written.path + ": " +
                                    writeReason(written.status) +
                                    (written.undone ? "; nothing was written"
                                                    : "; files already in place could not all "
                                                      "be put back"));
        return exitFailed;
    }
    // One line per requested platform, in the order given, naming where its files lie and what
    // they hold.
    for (const iconset::Platform platform : request.platforms) {
        const iconset::PlatformSummary summary = iconset::summarize(platform, plan, request.name);
        out << iconset::platformName(platform) << ": " << folder << '/' << summary.path << " ("
            << summary.holds << ")\n";
    }
    return exitOk;
}

}  // namespace icogen::cli
