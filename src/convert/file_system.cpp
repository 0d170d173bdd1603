// The file-system calls that are the same on every system, made of the ones that are not.
#include "convert/file_system.h"

#include <random>

namespace icogen::convert {

std::string randomName() {
    std::random_device device;
    std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    } while (value != 0);
    return digits;
}

bool makeFolders(const std::string& localPath, std::vector<std::string>* created) {
    if (localPath.empty()) return false;
    // Each prefix ending before a separator, from the outermost: "a", "a/b", "a/b/c".
    std::vector<std::string> missing;
    std::string path = localPath;
    while (!path.empty() && isSeparator(path.back()) && path.size() > 1) path.pop_back();
    while (!path.empty()) {
        const PathKind kind = pathKind(path);
        if (kind == PathKind::Folder) break;
        if (kind != PathKind::Nothing) return false;
        missing.push_back(path);
        std::size_t cut = path.size();
        while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
        while (cut > 1 && isSeparator(path[cut - 1])) --cut;
        path.resize(cut == 1 && isSeparator(path[0]) ? 0 : cut);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (makeFolder(*it)) {
            if (created) created->push_back(*it);
        } else if (pathKind(*it) != PathKind::Folder) {
            return false;
        }
    }
    return true;
}

}  // namespace icogen::convert
