// Reading a picture file whole, with the reason when it cannot be done. The window (through
// Desktop) and icogen-convert read with this, so both refuse the same files for the same
// reasons and neither has to guess them afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/shared_bytes.h"

namespace icogen::convert {

// Files larger than this are not read: no picture the decoder takes comes near it, and reading
// one whole would only exhaust memory.
inline constexpr std::uint64_t maxReadSize = std::uint64_t{1} << 30;

enum class ReadStatus {
    Ok,               // the bytes were read (an empty file gives no bytes)
    NotFound,         // no such file, or no name at all
    NotARegularFile,  // a folder, a device, a pipe: never read, since it could block or not end
    TooLarge,         // larger than maxReadSize, or more than memory could hold
    Unreadable,       // it exists but cannot be opened or read (permissions, I/O errors)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Unreadable;
    // The file's bytes when status is Ok, null otherwise and for an empty file.
    SharedBytes bytes;

    bool ok() const { return status == ReadStatus::Ok; }
    // The bytes, or an empty buffer.
    const ByteBuffer& data() const { return bytesOf(bytes); }
};

// All of the file's bytes, unchanged, in one buffer filled by one read, or the reason why not.
// `localPath` is in the local (file system) encoding; an empty one names no file.
ReadResult readFile(const std::string& localPath);

// The bytes alone, empty whatever the reason; for callers that only read files back.
ByteBuffer readFileBytes(const std::string& localPath);

// A buffer of `size` bytes for a file's contents, or null when memory cannot hold it. What the
// readers of every system share.
std::shared_ptr<ByteBuffer> bufferForFile(std::uint64_t size);

// The limit as people write it: "1 GiB".
std::string maxReadSizeText();

}  // namespace icogen::convert
