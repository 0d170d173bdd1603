// Reading a picture file whole: what is the same on every system (file_read_posix.cpp and
// file_read_windows.cpp read the file).
#include "convert/file_read.h"

#include <new>
#include <stdexcept>

namespace icogen::convert {

std::shared_ptr<ByteBuffer> bufferForFile(std::uint64_t size) {
    try {
        return std::make_shared<ByteBuffer>(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

ByteBuffer readFileBytes(const std::string& localPath) {
    return readFile(localPath).data();
}

std::string maxReadSizeText() {
    static_assert(maxReadSize % (std::uint64_t{1} << 30) == 0,
                  "the limit is a whole number of GiB");
    return std::to_string(maxReadSize >> 30) + " GiB";
}

}  // namespace icogen::convert
