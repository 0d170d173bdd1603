// What the conversion needs to know about paths, beyond reading and writing files: what lies at
// a path, whether two names are one file, making and removing folders. Paths are in the local
// (file system) encoding. Everything that differs between systems lives behind these calls.
#pragma once

#include <string>
#include <vector>

namespace icogen::convert {

enum class PathKind {
    Nothing,  // nothing at all, or no name
    File,     // a regular file (a link to one included)
    Folder,   // a folder (a link to one included)
    Other,    // a device, a pipe, a link leading nowhere, ...
};

// What lies at the path, links followed.
PathKind pathKind(const std::string& localPath);

// Something other than a folder lies at the path: a file, or a link, even one leading nowhere.
bool pathExists(const std::string& localPath);

// The existing file at the path (a link is followed) may not be written: access(W_OK) fails, or
// none of its write bits is set. The second holds for root too, who passes every access check.
// False when there is no such file or it is a folder.
bool isWriteProtected(const char* localPath);

// Whether both paths name one existing file: the same one under another name, or through a link.
bool sameFile(const std::string& a, const std::string& b);

// The path made absolute and without "." and ".." steps, so that two ways of writing one name
// compare equal; the path itself when that cannot be done.
std::string absoluteKey(const std::string& localPath);

// Whether `c` separates folders in a path on this system: '/', and on Windows '\\' as well.
bool isSeparator(char c);

// A name no other writer picks, for temporary files: "0" to "zzzzzzzzzzzzz" from 64 random bits.
std::string randomName();

// Creates one folder; false when it exists already or cannot be created.
bool makeFolder(const std::string& localPath);

// Creates the folder and every missing folder above it, and adds each folder it created to
// `created` (when given), outermost first. True when the folder is there at the end.
bool makeFolders(const std::string& localPath, std::vector<std::string>* created = nullptr);

// Removes a file (never a folder); false when it could not.
bool removeFile(const std::string& localPath);

// Removes an empty folder; false when it could not.
bool removeFolder(const std::string& localPath);

// The program's arguments (argv less the program's name) in the encoding paths are kept in:
// on Windows UTF-8, from the wide command line (argv there is in the ANSI code page, which
// cannot hold every name), with the console set to show UTF-8 output.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace icogen::convert
