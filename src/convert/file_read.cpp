// Reading a picture file whole: what is the same on every system (file_read_posix.cpp and
// file_read_windows.cpp read the file).
#include "convert/file_read.h"

namespace icogen::convert {

ByteBuffer readFileBytes(const std::string& localPath) {
    return readFile(localPath).data();
}

std::string maxReadSizeText() {
    static_assert(maxReadSize % (std::uint64_t{1} << 30) == 0,
                  "the limit is a whole number of GiB");
    return std::to_string(maxReadSize >> 30) + " GiB";
}

}  // namespace icogen::convert
