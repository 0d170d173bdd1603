// The file-system calls on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "convert/file_system.h"

namespace icogen::convert {

PathKind pathKind(const std::string& localPath) {
    struct stat st {};
    if (localPath.empty()) return PathKind::Nothing;
    // stat follows links. When it fails but lstat succeeds, the name is a link leading nowhere,
    // which counts as Other.
    if (::stat(localPath.c_str(), &st) != 0)
        return ::lstat(localPath.c_str(), &st) == 0 ? PathKind::Other : PathKind::Nothing;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool pathExists(const std::string& localPath) {
    if (localPath.empty()) return false;
    struct stat st {};
    // lstat does not follow the link, so a link to a folder still counts as existing.
    return ::lstat(localPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isWriteProtected(const char* localPath) {
    struct stat st {};
    if (localPath == nullptr || ::stat(localPath, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // 0222 holds the owner, group and other write bits. Checking them catches a file that root
    // could still write through access.
    return ::access(localPath, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // One device and one inode make one file, whatever names or links lead to it.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string absoluteKey(const std::string& localPath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(localPath, error);
    // lexically_normal drops "." and ".." steps without looking at the disk, so links are not
    // resolved. On an error the path comes back as given.
    return error ? localPath : absolute.lexically_normal().string();
}

bool isSeparator(char c) {
    return c == '/';
}

bool makeFolder(const std::string& localPath) {
    // This fails, returning false, when the folder already exists, which makeFolders then checks
    // with pathKind.
    return !localPath.empty() && ::mkdir(localPath.c_str(), 0777) == 0;
}

bool removeFile(const std::string& localPath) {
    return !localPath.empty() && ::unlink(localPath.c_str()) == 0;
}

bool removeFolder(const std::string& localPath) {
    return !localPath.empty() && ::rmdir(localPath.c_str()) == 0;
}

}  // namespace icogen::convert
