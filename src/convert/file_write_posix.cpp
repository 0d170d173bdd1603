// Writing a file whole and atomically on POSIX systems: the window (through Desktop) and
// icogen-convert save icons with this.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "convert/file_write.h"

namespace icogen::convert {
namespace {

// Closes a descriptor when it goes out of scope, unless released.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the file back and compares it with what was meant to be written.
bool sameContent(const std::string& path, const ByteBuffer& expected) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::uint8_t chunk[65536];
    std::size_t offset = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        const auto got = static_cast<std::size_t>(n);
        if (got > expected.size() - offset) return false;
        if (std::memcmp(chunk, expected.data() + offset, got) != 0) return false;
        offset += got;
    }
    return offset == expected.size();
}

// The file a write to `path` replaces: a symbolic link that leads somewhere is replaced by what it
// points to (one step, taken relative to the link's folder), never the link itself. Absolute and
// without "." or ".." steps; an empty file name when the path ends in a separator.
std::filesystem::path writeTarget(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target = fs::absolute(fs::path(path), error);
    if (error) return {};
    target = target.lexically_normal();
    struct stat link {};
    struct stat pointed {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::stat(path.c_str(), &pointed) == 0) {
        const fs::path to = fs::read_symlink(fs::path(path), error);
        if (!error && !to.empty()) target = (target.parent_path() / to).lexically_normal();
    }
    return target;
}

}  // namespace

StageResult stageFile(const std::string& localPath, const ByteBuffer& bytes) {
    if (localPath.empty()) return {};
    const std::filesystem::path targetPath = writeTarget(localPath);
    const std::string folder = targetPath.parent_path().string();
    if (targetPath.filename().empty()) return {};

    // Keep the permissions of a file that is replaced.
    mode_t mode = 0666;  // less the umask
    struct stat existing {};
    const std::string target = targetPath.string();
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return {};
    // The rename would replace a file its owner protected: refuse instead.
    if (replacing && isWriteProtected(target.c_str())) return {WriteStatus::ReadOnly, {}};

    // A short name of its own, not the target's name plus a suffix: a target name near the
    // 255-byte limit must not make the temporary name too long.
    std::string temp;
    int rawFd = -1;
    for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
        temp = folder + (folder.ends_with('/') ? "" : "/") + ".icogen-" + randomName() + ".tmp";
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (rawFd < 0 && errno != EEXIST) break;
    }
    if (rawFd < 0) return {};
    Fd fd(rawFd);

    auto fail = [&](WriteStatus status) {
        fd.close();
        ::unlink(temp.c_str());
        return StageResult{status, {}};
    };

    if (replacing) ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!writeAll(fd.get(), bytes.data(), bytes.size())) return fail(WriteStatus::WriteFailed);
    if (::fsync(fd.get()) != 0) return fail(WriteStatus::WriteFailed);
    if (!fd.close()) return fail(WriteStatus::WriteFailed);
    if (!sameContent(temp, bytes)) return fail(WriteStatus::VerifyFailed);
    return {WriteStatus::Ok, {temp, target, replacing, {}}};
}

WriteStatus commitStaged(const StagedFile& file) {
    if (file.temporary.empty()) return WriteStatus::CannotCreate;
    // The file may have been protected since it was staged.
    if (isWriteProtected(file.target.c_str())) return WriteStatus::ReadOnly;
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0)
        return WriteStatus::RenameFailed;
    // Make the rename itself durable; a failure here leaves the new file in place.
    const std::string folder = std::filesystem::path(file.target).parent_path().string();
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return WriteStatus::Ok;
}

void discardStaged(const StagedFile& file) {
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

bool keepReplaced(StagedFile& file) {
    if (!file.replacing || file.temporary.empty()) return true;
    const std::string folder = std::filesystem::path(file.target).parent_path().string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = folder + "/.icogen-" + randomName() + ".old";
        if (::link(file.target.c_str(), name.c_str()) == 0) {
            file.replaced = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool undoCommit(const StagedFile& file) {
    if (!file.replaced.empty()) return ::rename(file.replaced.c_str(), file.target.c_str()) == 0;
    // Without a second name, the file that was there is gone: the new one stays.
    if (file.replacing) return false;
    return ::unlink(file.target.c_str()) == 0;
}

void dropReplaced(const StagedFile& file) {
    if (!file.replaced.empty()) ::unlink(file.replaced.c_str());
}

}  // namespace icogen::convert
