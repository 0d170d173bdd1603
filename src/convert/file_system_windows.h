// What the Windows implementations of the file layer share: UTF-8 paths turned into the wide
// strings Windows' calls take, and back. Included by the *_windows.cpp files only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace icogen::convert::windows {

// The UTF-8 path as UTF-16; none when it is not valid UTF-8 (no file has such a name).
std::optional<std::wstring> widen(const std::string& utf8);

// The full path, as Windows resolves it (the current folder, "." and "..", '/' as '\\'); empty
// when it cannot be had.
std::wstring fullPath(const std::wstring& path);

// The path as the file calls take it. A path whose full form is long (from 248 characters, a
// folder's limit; files have 260) is made full and given the \\?\ prefix (\\?\UNC\ for a
// share), which lifts the limit; any other stays as it is, so that "NUL" or "CON" keep meaning
// the devices and a relative path stays relative.
std::wstring longForm(const std::wstring& path);

// widen() and then longForm(): the path in UTF-8 as the file calls take it.
std::optional<std::wstring> systemPath(const std::string& utf8);

// A name Windows gives no file: a character of <>:"/\|?* or a control character, or a
// device's name (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with or without an extension.
bool isForbiddenName(std::wstring_view name);

// UTF-16 as UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(const std::wstring& wide);

// Closes a handle when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    bool close() {
        if (!valid()) return true;
        const bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

// Opens what is at the path for looking at it only (no reading or writing), links followed;
// a folder too. Others may go on reading, writing and deleting it meanwhile.
HANDLE openForInformation(const std::wstring& path);

}  // namespace icogen::convert::windows
