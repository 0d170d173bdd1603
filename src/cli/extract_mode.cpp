// --extract
#include "cli/modes.h"
#include "cli/output_paths.h"
#include "cli/reasons.h"
#include "cli/report.h"
#include "cli/target_check.h"
#include "convert/modern_conversion.h"

namespace icogen::cli {

// Each icon is read and split into its images, and each image is written as a PNG beside the icon.
// A failure on one icon or one image is reported and the loop moves on, so the rest are still
// written and only the exit code shows the failure.
int extractIcons(const Options& options, std::ostream& err) {
    Reporter report(err);
    for (const std::string& path : options.pictures) {
        convert::ReadResult read;
        if (!readPicture(path, read, report)) continue;
        const convert::Extraction extraction = convert::extractImages(read.data());
        if (extraction.failure) {
            report.fail(path, iconReason(*extraction.failure, read.data(), extraction.detail));
            continue;
        }
        // The target is the icon's path without its extension, then "-" and the image's suffix,
        // then ".png". For example, an icon "app.ico" whose image has suffix "48" gives
        // "app-48.png".
        const std::string base = withoutExtension(path);
        for (const convert::ExtractedImage& image : extraction.images) {
            const std::string target = base + "-" + image.suffix + ".png";
            // An empty png marks an image that could not be decoded. index counts from zero, so
            // the message counts from 1. An image with no recorded failure is named as Corrupt.
            if (image.png.empty()) {
                report.fail(path, "image " + std::to_string(image.index + 1) + " (" + image.suffix +
                                      ") cannot be read: " +
                                      std::string(picture::failureName(
                                          image.failure.value_or(picture::Failure::Corrupt))));
                continue;
            }
            // The check is made for each image, so an existing file blocks only that image unless
            // --force is given.
            if (const auto refused = checkTarget(target, options.force)) {
                report.fail(path, *refused);
                continue;
            }
            if (const auto status = convert::writeFileAtomically(target, image.png);
                status != convert::WriteStatus::Ok)
                report.fail(path, "cannot write " + target + ": " + writeReason(status));
        }
    }
    return report.failed() ? exitFailed : exitOk;
}

}  // namespace icogen::cli
