// Where icogen-convert puts what it writes. Paths are kept as the user gave them, in the local
// encoding, and only taken apart at folder separators.
#pragma once

#include <string>

namespace icogen::cli {

// "photos/cat.jpg" -> "photos/cat"; "cat" -> "cat"; ".hidden" -> ".hidden".
std::string withoutExtension(const std::string& path);

// The file name alone, without folder and extension: "photos/cat.jpg" -> "cat".
std::string stemOf(const std::string& path);

// The folder part with its separator ("photos/"), or "" for a bare name.
std::string folderOf(const std::string& path);

// "photos/cat.jpg" -> "cat.ico"; "cat" -> "cat.ico"; ".hidden" -> ".hidden.ico".
std::string iconName(const std::string& picturePath);

// The icon beside the picture: the picture's path with its extension replaced by .ico.
std::string besidePicture(const std::string& picturePath);

// `name` inside `folder`, with one separator between them.
std::string inFolder(const std::string& folder, const std::string& name);

}  // namespace icogen::cli
