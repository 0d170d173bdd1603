// Reading a picture file whole on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    return readWhole(static_cast<std::uint64_t>(info.st_size),
                     [&](std::uint8_t* into, std::size_t want) -> std::int64_t {
                         for (;;) {
                             const ssize_t n = ::read(file.get(), into, want);
                             if (n >= 0 || errno != EINTR) return n;
                         }
                     });
}

}  // namespace icogen::convert
