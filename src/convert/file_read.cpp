// Reading a picture file whole: what is the same on every system (file_read_posix.cpp and
// file_read_windows.cpp read the file).
#include "convert/file_read.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace icogen::convert {

namespace {

// Turns an allocation failure into null, so that readWhole reports TooLarge instead of throwing.
// length_error is thrown when the size is more than a vector can hold.
std::shared_ptr<ByteBuffer> bufferForFile(std::uint64_t size) {
    try {
        return std::make_shared<ByteBuffer>(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

}  // namespace

ReadResult readWhole(std::uint64_t size,
                     const std::function<std::int64_t(std::uint8_t*, std::size_t)>& readSome) {
    if (size > maxReadSize) return ReadResult{ReadStatus::TooLarge, nullptr};
    // An empty file is Ok with null bytes, so no buffer is made for it.
    if (size == 0) return ReadResult{ReadStatus::Ok, nullptr};
    const std::shared_ptr<ByteBuffer> bytes = bufferForFile(size);
    if (!bytes) return ReadResult{ReadStatus::TooLarge, nullptr};
    std::uint64_t done = 0;
    while (done < size) {
        // Each read asks for at most 1 GiB (1u << 30), so `want` fits the DWORD the Windows reader
        // passes on; a 1 GiB file is read in one call.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
        const std::int64_t got = readSome(bytes->data() + done, want);
        if (got < 0) return ReadResult{ReadStatus::Unreadable, nullptr};
        if (got == 0) break;  // the file shrank while it was read
        done += static_cast<std::uint64_t>(got);
    }
    // A file that shrank to nothing gives null bytes, just as an empty file does.
    if (done == 0) return ReadResult{ReadStatus::Ok, nullptr};
    bytes->resize(static_cast<std::size_t>(done));  // shrinking never allocates
    return ReadResult{ReadStatus::Ok, std::move(bytes)};
}

ByteBuffer readFileBytes(const std::string& localPath) {
    return readFile(localPath).data();
}

std::string maxReadSizeText() {
    static_assert(maxReadSize % (std::uint64_t{1} << 30) == 0,
                  "the limit is a whole number of GiB");
    // With maxReadSize at 1 << 30, the shift gives 1, hence "1 GiB".
    return std::to_string(maxReadSize >> 30) + " GiB";
}

}  // namespace icogen::convert
