// The file-system calls on Windows. Paths arrive in UTF-8 and are handed to the wide ("W")
// calls; '/' and '\' both separate folders, and drive letters and UNC paths (\\server\share)
// are Windows' own. Only kernel32 and the C runtime are called: each further DLL (shell32,
// user32) makes every start of the program slower.
#include "convert/file_system_windows.h"

#include <windows.h>

#include <vector>

#include "convert/file_system.h"

// The C runtime's own parse of the wide command line (msvcrt.dll exports it; no public header
// declares it). Its last parameter points at the new-handler mode, an int.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int wildcards,
                              int* startupMode);

namespace icogen::convert {
namespace windows {

std::optional<std::wstring> widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    if (utf8.size() > 0x7FFFFFFF) return std::nullopt;
    const int size = static_cast<int>(utf8.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                              length) != length)
        return std::nullopt;
    // A NUL inside would cut the name short where Windows reads it.
    if (wide.find(L'\0') != std::wstring::npos) return std::nullopt;
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty() || wide.size() > 0x7FFFFFFF) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Upper case as the file system compares names, whatever the user's language.
std::wstring upperCase(const std::wstring& text) {
    if (text.empty() || text.size() > 0x7FFFFFFF) return text;
    std::wstring upper(text.size(), L'\0');
    const int size = static_cast<int>(text.size());
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), size, upper.data(),
                        size, nullptr, nullptr, 0) != size)
        return text;
    return upper;
}

}  // namespace

std::wstring fullPath(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return {};
    full.resize(written);
    return full;
}

std::wstring longForm(const std::wstring& path) {
    // The shortest limit: a folder's name must leave room for an 8.3 file name in it.
    constexpr std::size_t kShortLimit = MAX_PATH - 12;
    if (path.empty() || startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\")) return path;
    const std::wstring full = fullPath(path);
    if (full.size() < kShortLimit) return path;
    if (startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) return full;
    if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<std::wstring> systemPath(const std::string& utf8) {
    auto wide = widen(utf8);
    if (wide) *wide = longForm(*wide);
    return wide;
}

bool isForbiddenName(std::wstring_view name) {
    if (name.empty()) return true;
    for (const wchar_t c : name)
        if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return true;
    // The device names hold with any extension ("nul.txt"), and before trailing spaces.
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    stem = upperCase(stem);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return true;
    return stem.size() == 4 && (startsWith(stem, L"COM") || startsWith(stem, L"LPT")) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

HANDLE openForInformation(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace windows

namespace {

using windows::Handle;
using windows::widen;

// The file's information, links followed; none when nothing can be opened there.
std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    if (!wide || wide->empty()) return std::nullopt;
    const Handle handle(windows::openForInformation(*wide));
    if (!handle.valid()) return std::nullopt;
    // Devices, pipes and consoles ("NUL", "CON", "\\.\pipe\x") are not files on a disk.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION none{};
        none.dwFileAttributes = FILE_ATTRIBUTE_DEVICE;
        return none;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return info;
}

// The attributes of the name itself, a link not followed.
DWORD ownAttributes(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    if (!wide || wide->empty()) return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(wide->c_str());
}

}  // namespace

PathKind pathKind(const std::string& localPath) {
    const auto info = informationOf(localPath);
    if (!info) {
        // A link leading nowhere, or something that cannot be opened even to look at it.
        return ownAttributes(localPath) != INVALID_FILE_ATTRIBUTES ? PathKind::Other
                                                                   : PathKind::Nothing;
    }
    if (info->dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    return PathKind::File;
}

bool pathExists(const std::string& localPath) {
    const DWORD attributes = ownAttributes(localPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A link to a folder is a link, as on Linux.
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isWriteProtected(const char* localPath) {
    if (localPath == nullptr) return false;
    const auto info = informationOf(localPath);
    if (!info || (info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return false;
    return (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto first = informationOf(a);
    const auto second = informationOf(b);
    if (!first || !second) return false;
    if ((first->dwFileAttributes | second->dwFileAttributes) & FILE_ATTRIBUTE_DEVICE) return false;
    // The volume and the file's index on it: one file, whatever names lead to it (a hard link,
    // the 8.3 short name, another case, a mapped drive).
    return first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
           first->nFileIndexHigh == second->nFileIndexHigh &&
           first->nFileIndexLow == second->nFileIndexLow;
}

std::string absoluteKey(const std::string& localPath) {
    const auto wide = widen(localPath);
    if (!wide || wide->empty()) return localPath;
    const std::wstring full = windows::fullPath(*wide);
    if (full.empty()) return localPath;
    // Names differing only in case are one file on Windows.
    return windows::narrow(windows::upperCase(full));
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool makeFolder(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    return wide && !wide->empty() && ::CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

bool removeFile(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    return wide && !wide->empty() && ::DeleteFileW(wide->c_str()) != 0;
}

bool removeFolder(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    return wide && !wide->empty() && ::RemoveDirectoryW(wide->c_str()) != 0;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // The console shows what the program writes as UTF-8, as the names are kept.
    ::SetConsoleOutputCP(CP_UTF8);
    // argv is in the ANSI code page, which cannot hold every name: the wide command line can.
    // Parsed as the C runtime parses argv, without expanding wildcards (Windows' shells leave
    // them to the program, and this one takes names as they are).
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startupMode = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startupMode) < 0 || wide == nullptr)
        return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
    return arguments;
}

}  // namespace icogen::convert
