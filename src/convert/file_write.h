// Writing a file whole: to a temporary file in the target folder, flushed, read back and renamed
// over the target, so an existing file is never left half-written. The window (through Desktop)
// and icogen-convert save with this.
#pragma once

#include <string>

#include "icon/icon_file.h"

namespace icogen::convert {

// ReadOnly: the target exists and may not be written (see isWriteProtected); it is left alone.
enum class WriteStatus { Ok, CannotCreate, WriteFailed, VerifyFailed, RenameFailed, ReadOnly };

// Paths are in the local (file system) encoding.

// A target that may not be written is refused (WriteStatus::ReadOnly), not replaced.
WriteStatus writeFileAtomically(const std::string& localPath, const ByteBuffer& bytes);
// Something other than a folder lies at the path: a file, or a link, even one leading nowhere.
bool pathExists(const std::string& localPath);
// The existing file at the path (a link is followed) may not be written: access(W_OK) fails, or
// none of its write bits is set. The second holds for root too, who passes every access check.
// False when there is no such file or it is a folder. `localPath` is in the local encoding.
bool isWriteProtected(const char* localPath);

}  // namespace icogen::convert
