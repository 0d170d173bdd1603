// Reading a picture file whole, with the reason when it cannot be done. The window (through
// Desktop) and icogen-convert read with this, so both refuse the same files for the same
// reasons and neither has to guess them afterwards.
#pragma once

#include <cstdint>
#include <functional>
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

// What the readers of every system share, once the file is open and its size known: the size
// checked against the limit, one buffer of that size (TooLarge when memory cannot hold it),
// filled by readSome(into, want), which returns how many bytes it read (at most `want`, at most
// 1 GiB), 0 at the file's end, or a negative number on an error. A file that shrank while it was
// read gives what it had.
ReadResult readWhole(std::uint64_t size,
                     const std::function<std::int64_t(std::uint8_t*, std::size_t)>& readSome);

// The limit as people write it: "1 GiB".
std::string maxReadSizeText();

}  // namespace icogen::convert
