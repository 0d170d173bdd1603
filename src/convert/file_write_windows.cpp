// Writing a file whole and atomically on Windows: a temporary file beside the target, written,
// flushed to the disk (FlushFileBuffers) and read back, then moved over the target in one step
// (MoveFileExW, replacing it, written through to the disk). A read-only file is never replaced,
// and a name Windows gives no file is refused before anything is written.
#include <windows.h>

#include <cstring>
#include <string>

#include "convert/file_system_windows.h"
#include "convert/file_write.h"

namespace icogen::convert {
namespace {

using windows::Handle;
using windows::longForm;
using windows::narrow;
using windows::systemPath;

// At most this many bytes go to one WriteFile or ReadFile call (its size is a DWORD).
constexpr std::size_t kChunk = std::size_t{1} << 30;

bool writeAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const auto want = static_cast<DWORD>(size < kChunk ? size : kChunk);
        DWORD written = 0;
        if (!::WriteFile(file, data, want, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Reads the file back and compares it with what was meant to be written.
bool sameContent(const std::wstring& path, const ByteBuffer& expected) {
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return false;
    std::vector<std::uint8_t> chunk(65536);
    std::size_t offset = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
            return false;
        if (got == 0) break;
        if (got > expected.size() - offset) return false;
        if (std::memcmp(chunk.data(), expected.data() + offset, got) != 0) return false;
        offset += got;
    }
    return offset == expected.size();
}

// The full path of the file a write replaces, in the form the file calls take: a symbolic link
// that leads somewhere is replaced by the file it leads to, never the link itself.
std::wstring writeTarget(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const Handle handle(windows::openForInformation(path));
        if (handle.valid()) {
            std::wstring final(32768, L'\0');
            const DWORD length = ::GetFinalPathNameByHandleW(
                handle.get(), final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
            if (length > 0 && length < final.size()) {
                final.resize(length);
                return final;
            }
        }
    }
    const std::wstring full = windows::fullPath(path);
    return full.empty() ? full : longForm(full);
}

bool isReadOnly(const std::wstring& path) {
    const Handle handle(windows::openForInformation(path));
    BY_HANDLE_FILE_INFORMATION info{};
    return handle.valid() && ::GetFileInformationByHandle(handle.get(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool heldError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A virus scanner, the search indexer or a preview may hold a file open for a moment: `attempt`
// (true when it succeeded) is tried again for about a second while it fails because the file is
// held. Returns 0 when it succeeded, else its last error.
template <typename Attempt>
DWORD untilLetGo(const Attempt& attempt, bool accessDeniedMeansHeld) {
    for (DWORD wait = 10;; wait *= 2) {
        if (attempt()) return 0;
        const DWORD error = ::GetLastError() != 0 ? ::GetLastError() : ERROR_GEN_FAILURE;
        const bool held =
            heldError(error) || (accessDeniedMeansHeld && error == ERROR_ACCESS_DENIED);
        if (!held || wait > 640) return error;
        ::Sleep(wait);
    }
}

// Whether a program holds the file open without letting it be replaced (as an editor may, for
// as long as it likes): its replacement would then fail after the rest of a set was already in
// place. Other reasons the open fails are left for the move to tell.
bool heldByAnotherProgram(const std::wstring& path) {
    const DWORD error = untilLetGo(
        [&] {
            const HANDLE file = ::CreateFileW(
                path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            ::CloseHandle(file);
            return true;
        },
        false);
    return heldError(error);
}

}  // namespace

StageResult stageFile(const std::string& localPath, const ByteBuffer& bytes) {
    const auto wide = systemPath(localPath);
    if (!wide || wide->empty()) return {};
    const std::wstring target = writeTarget(*wide);
    // The folder is everything before the last separator of the full path.
    const std::size_t slash = target.find_last_of(L"\\/");
    if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size()) return {};
    const std::wstring folder = target.substr(0, slash + 1);
    // The move would fail only after everything was written, or the name would mean a device.
    if (windows::isForbiddenName(std::wstring_view(target).substr(slash + 1))) return {};

    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    // The move would replace a file its owner protected: refuse instead.
    if (replacing && isReadOnly(target)) return {WriteStatus::ReadOnly, {}};
    if (replacing && heldByAnotherProgram(target)) return {WriteStatus::RenameFailed, {}};

    // A short name of its own, not the target's name plus a suffix: a target name near the
    // 255-character limit must not make the temporary name too long.
    std::wstring temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        const std::string name = randomName();  // digits and letters: one wide character each
        temp = longForm(folder + L".icogen-" + std::wstring(name.begin(), name.end()) + L".tmp");
        raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (raw == INVALID_HANDLE_VALUE) return {};
    Handle file(raw);

    auto fail = [&](WriteStatus status) {
        file.close();
        ::DeleteFileW(temp.c_str());
        return StageResult{status, {}};
    };
    if (!writeAll(file.get(), bytes.data(), bytes.size())) return fail(WriteStatus::WriteFailed);
    if (!::FlushFileBuffers(file.get())) return fail(WriteStatus::WriteFailed);
    if (!file.close()) return fail(WriteStatus::WriteFailed);
    if (!sameContent(temp, bytes)) return fail(WriteStatus::VerifyFailed);
    return {WriteStatus::Ok, {narrow(temp), narrow(target), replacing, {}}};
}

WriteStatus commitStaged(const StagedFile& file) {
    if (file.temporary.empty()) return WriteStatus::CannotCreate;
    const auto temp = systemPath(file.temporary);
    const auto target = systemPath(file.target);
    if (!temp || !target) return WriteStatus::RenameFailed;
    // The file may have been protected since it was staged.
    if (isReadOnly(*target)) return WriteStatus::ReadOnly;
    // A move onto a file another program has open may fail with "access denied" too.
    const DWORD error = untilLetGo(
        [&] {
            return ::MoveFileExW(temp->c_str(), target->c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        true);
    return error == 0 ? WriteStatus::Ok : WriteStatus::RenameFailed;
}

void discardStaged(const StagedFile& file) {
    if (file.temporary.empty()) return;
    if (const auto temp = systemPath(file.temporary)) ::DeleteFileW(temp->c_str());
}

bool keepReplaced(StagedFile& file) {
    if (!file.replacing || file.temporary.empty()) return true;
    const auto target = systemPath(file.target);
    if (!target) return false;
    const std::size_t slash = target->find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = randomName();
        const std::wstring link = longForm(target->substr(0, slash + 1) + L".icogen-" +
                                           std::wstring(name.begin(), name.end()) + L".old");
        if (::CreateHardLinkW(link.c_str(), target->c_str(), nullptr)) {
            file.replaced = narrow(link);
            return true;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool undoCommit(const StagedFile& file) {
    const auto target = systemPath(file.target);
    if (!target) return false;
    if (!file.replaced.empty()) {
        const auto replaced = systemPath(file.replaced);
        return replaced && untilLetGo(
                               [&] {
                                   return ::MoveFileExW(replaced->c_str(), target->c_str(),
                                                        MOVEFILE_REPLACE_EXISTING |
                                                            MOVEFILE_WRITE_THROUGH) != 0;
                               },
                               true) == 0;
    }
    // Without a second name, the file that was there is gone: the new one stays.
    if (file.replacing) return false;
    return ::DeleteFileW(target->c_str()) != 0;
}

void dropReplaced(const StagedFile& file) {
    if (file.replaced.empty()) return;
    if (const auto replaced = systemPath(file.replaced)) ::DeleteFileW(replaced->c_str());
}

}  // namespace icogen::convert
