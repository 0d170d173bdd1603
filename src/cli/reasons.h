// The reasons icogen-convert gives, one line each, for what it could not do.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "convert/file_read.h"
#include "convert/file_write.h"
#include "convert/modern_conversion.h"
#include "picture/result.h"

namespace icogen::cli {

// Why a picture's bytes made no picture, naming the kind the bytes start with, then the decoder's
// detail in brackets when it gave one: "damaged PNG file (CRC error in IDAT chunk)".
std::string failureReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                          const picture::Detail& detail = {});

// Why a file given to --list or --extract is not looked inside.
std::string iconReason(picture::Failure failure, std::span<const std::uint8_t> bytes,
                       const picture::Detail& detail = {});

// Why a picture file was not read. An Ok read gets here only when the file was empty.
std::string readReason(convert::ReadStatus status);

// Why a file was not written.
std::string writeReason(convert::WriteStatus status);

// Why the sizes asked for cannot make an icon.
std::string requestReason(convert::RequestError error);

// The words for running out of memory.
inline constexpr const char* kOutOfMemory = "picture too large for the memory available";

}  // namespace icogen::cli
