/*
 * Splits paths at the separators convert::isSeparator accepts, always at the last one found from
 * the end. withoutExtension, stemOf and folderOf build on lastSeparator, and iconName and
 * besidePicture combine them to name an icon after its picture.
 */
#include "cli/output_paths.h"

#include <algorithm>

#include "convert/file_system.h"

namespace icogen::cli {
namespace {

// Where the last separator is, or npos.
std::size_t lastSeparator(const std::string& path) {
    const auto at = std::find_if(path.rbegin(), path.rend(), convert::isSeparator);
    // rend() - at counts the characters up to and including the separator, so one less is its
    // index: in "a/b" the search stops one step in from the end, rend() - at is 2, and the index
    // is 1.
    return at == path.rend() ? std::string::npos : static_cast<std::size_t>(path.rend() - at) - 1;
}

}  // namespace

std::string withoutExtension(const std::string& path) {
    const std::size_t slash = lastSeparator(path);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot counts only inside the file name and not as its first character: "a.b/c" finds the dot
    // at 1 but the name starts at 4, so the path is kept whole, and ".hidden" stays ".hidden".
    if (dot != std::string::npos && dot > nameStart) return path.substr(0, dot);
    return path;
}

std::string stemOf(const std::string& path) {
    const std::string stem = withoutExtension(path);
    const std::size_t slash = lastSeparator(stem);
    return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = lastSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string iconName(const std::string& picturePath) {
    return stemOf(picturePath) + ".ico";
}

std::string besidePicture(const std::string& picturePath) {
    return folderOf(picturePath) + iconName(picturePath);
}

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // A separator is added only when the folder does not already end in one.
    return convert::isSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

}  // namespace icogen::cli
