// Writing a file whole and atomically: the window (through Desktop) and icogen-convert save
// icons with this.
#include "convert/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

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
bool sameContent(const QByteArray& path, const ByteBuffer& expected) {
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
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

}  // namespace

WriteStatus writeFileAtomically(const QString& path, const ByteBuffer& bytes) {
    if (path.isEmpty()) return WriteStatus::CannotCreate;
    QFileInfo info(path);
    // Writing through a symbolic link replaces the file it points to, not the link.
    if (info.isSymLink() && info.exists()) info = QFileInfo(info.symLinkTarget());
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    if (name.isEmpty()) return WriteStatus::CannotCreate;

    // Keep the permissions of a file that is replaced.
    mode_t mode = 0666;  // less the umask
    struct stat existing {};
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const bool replacing = ::stat(target.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return WriteStatus::CannotCreate;
    // The rename below would replace a file its owner protected: refuse instead.
    if (replacing && isWriteProtected(target.constData())) return WriteStatus::ReadOnly;

    // A short name of its own, not the target's name plus a suffix: a target name near the
    // 255-byte limit must not make the temporary name too long.
    QByteArray temp;
    int rawFd = -1;
    for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
        temp = QFile::encodeName(folder + QStringLiteral("/.icogen-") +
                                 QString::number(QRandomGenerator::global()->generate64(), 36) +
                                 QStringLiteral(".tmp"));
        rawFd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (rawFd < 0 && errno != EEXIST) break;
    }
    if (rawFd < 0) return WriteStatus::CannotCreate;
    Fd fd(rawFd);

    auto fail = [&](WriteStatus status) {
        fd.close();
        ::unlink(temp.constData());
        return status;
    };

    if (replacing) ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!writeAll(fd.get(), bytes.data(), bytes.size())) return fail(WriteStatus::WriteFailed);
    if (::fsync(fd.get()) != 0) return fail(WriteStatus::WriteFailed);
    if (!fd.close()) return fail(WriteStatus::WriteFailed);
    if (!sameContent(temp, bytes)) return fail(WriteStatus::VerifyFailed);
    if (::rename(temp.constData(), target.constData()) != 0) return fail(WriteStatus::RenameFailed);

    // Make the rename itself durable; a failure here leaves the new file in place.
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return WriteStatus::Ok;
}

bool pathExists(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isWriteProtected(const char* localPath) {
    struct stat st {};
    if (localPath == nullptr || ::stat(localPath, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::access(localPath, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

}  // namespace icogen::convert
