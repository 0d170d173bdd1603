// Reading a picture file whole on Windows, with the path in UTF-8.
#include <windows.h>

#include "convert/file_read.h"
#include "convert/file_system_windows.h"

namespace icogen::convert {
namespace {

using windows::Handle;

ReadResult failed(ReadStatus status) {
    return ReadResult{status, nullptr};
}

// Why a file could not be looked at or opened.
ReadStatus statusOfError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_DRIVE:
            return ReadStatus::NotFound;
        default:
            return ReadStatus::Unreadable;
    }
}

}  // namespace

ReadResult readFile(const std::string& localPath) {
    const auto wide = windows::systemPath(localPath);
    // A name that is not UTF-8 names no file.
    if (!wide || wide->empty()) return failed(ReadStatus::NotFound);

    // Folders are never opened as files; devices ("CON", "NUL", "COM1") and pipes are told
    // apart once open, before anything is read from them.
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Devices have no attributes to give, but can still be opened below.
        if (statusOfError(error) == ReadStatus::NotFound) return failed(ReadStatus::NotFound);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return failed(ReadStatus::NotARegularFile);
    }
    const Handle file(::CreateFileW(wide->c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return failed(statusOfError(::GetLastError()));
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return failed(ReadStatus::NotARegularFile);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return failed(ReadStatus::Unreadable);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return failed(ReadStatus::NotARegularFile);
    const std::uint64_t size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    return readWhole(size, [&](std::uint8_t* into, std::size_t want) -> std::int64_t {
        DWORD got = 0;  // want is at most 1 GiB: a DWORD holds it
        if (!::ReadFile(file.get(), into, static_cast<DWORD>(want), &got, nullptr)) return -1;
        return got;
    });
}

}  // namespace icogen::convert
