/*
 * Turns the failure codes of decoding, reading, writing and size checking into the one-line
 * reasons that Reporter prints. failureReason and iconReason sniff the bytes themselves so the
 * reason can name the kind of picture, and iconReason hands icon files on to failureReason.
 */
#include "cli/reasons.h"

#include "picture/picture.h"
#include "picture/svg.h"

namespace icogen::cli {

std::string failureReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                          const picture::Detail& detail) {
    const auto kind = picture::sniffKind(bytes);
    // The kind name is "" when the bytes start like no known kind.
    const std::string kindName = kind ? std::string(picture::kindName(*kind)) : "";
    // The decoder's detail is added only when it has some, as " (detail)" after the reason.
    const std::string why = detail.empty() ? "" : " (" + std::string(detail.text()) + ")";
    switch (failure) {
        case picture::Failure::NotAPicture:
            return "not a picture icogen can read (BMP, JPEG, PNG, GIF, ICO, CUR, ICNS, PCX or "
                   "SVG)" +
                   why;
        case picture::Failure::Corrupt:
            return "damaged " + kindName + " file" + why;
        case picture::Failure::Unsupported:
            // When this build cannot read SVG, an unsupported SVG gets this fixed reason and no
            // detail.
            if (kind == picture::Kind::Svg && !picture::svgReadable())
                return "this build of icogen-convert reads no SVG pictures";
            return "a kind of " + kindName + " file icogen cannot read" + why;
        case picture::Failure::TooLarge:
            return kindName + " picture too large to read" + why;
    }
    // Reached only for a value outside the enumerators.
    return "not a picture";
}

std::string iconReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                       const picture::Detail& detail) {
    const auto kind = picture::sniffKind(bytes);
    // Any bytes not sniffed as ICO, CUR or ICNS, including unrecognised bytes and a picture of
    // another kind, get the icon message. Only icon files go on to the detailed reason.
    if (failure == picture::Failure::NotAPicture ||
        (kind != picture::Kind::Ico && kind != picture::Kind::Cur && kind != picture::Kind::Icns))
        return "not an icon file (ICO, CUR or ICNS)";
    return failureReason(failure, bytes, detail);
}

std::string readReason(convert::ReadStatus status) {
    switch (status) {
        case convert::ReadStatus::Ok:
            // readPicture passes on an Ok status when the read succeeded but gave no bytes, so Ok
            // means an empty file here.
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
    // Fallback for a status outside the enumerators.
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

std::string requestReason(convert::RequestError error) {
    switch (error) {
        case convert::RequestError::BadSizes:
            return "the sizes must differ and lie between 1 and 256";
        case convert::RequestError::SourceNotListed:
            return "a --source size is not one of the icon's sizes";
        case convert::RequestError::SourceTwice:
            return "two --source pictures for one size";
    }
    // Fallback for an error outside the enumerators.
    return "the sizes cannot make an icon";
}

}  // namespace icogen::cli
