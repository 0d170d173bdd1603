// Reading a picture file whole on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "convert/file_read.h"

namespace icogen::convert {
namespace {

ReadResult failed(ReadStatus status) {
    return ReadResult{status, nullptr};
}

// Why a file could not be looked at or opened.
ReadStatus statusOfErrno(int error) {
    return error == ENOENT || error == ENOTDIR ? ReadStatus::NotFound : ReadStatus::Unreadable;
}

// Closes the descriptor when it goes out of scope.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

ReadResult readFile(const std::string& localPath) {
    if (localPath.empty()) return failed(ReadStatus::NotFound);
    const char* name = localPath.c_str();

    // Only regular files are opened at all: opening a device can have effects of its own, and
    // reading one or a pipe could block or never end.
    struct stat info {};
    if (::stat(name, &info) != 0) return failed(statusOfErrno(errno));
    if (!S_ISREG(info.st_mode)) return failed(ReadStatus::NotARegularFile);

    // Non-blocking, so that a pipe put in the file's place since does not wait for a writer.
    int raw = -1;
    do {
        raw = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) return failed(statusOfErrno(errno));
    const OpenFile file(raw);
    if (::fstat(file.get(), &info) != 0) return failed(ReadStatus::Unreadable);
    if (!S_ISREG(info.st_mode)) return failed(ReadStatus::NotARegularFile);
    if (info.st_size < 0) return failed(ReadStatus::Unreadable);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxReadSize) return failed(ReadStatus::TooLarge);
    if (size == 0) return ReadResult{ReadStatus::Ok, nullptr};

    const std::shared_ptr<ByteBuffer> bytes = bufferForFile(size);
    if (!bytes) return failed(ReadStatus::TooLarge);
    std::uint64_t done = 0;
    while (done < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
        const ssize_t n = ::read(file.get(), bytes->data() + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(ReadStatus::Unreadable);
        }
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<std::uint64_t>(n);
    }
    if (done == 0) return ReadResult{ReadStatus::Ok, nullptr};
    bytes->resize(static_cast<std::size_t>(done));  // shrinking never allocates
    return ReadResult{ReadStatus::Ok, std::move(bytes)};
}

}  // namespace icogen::convert
