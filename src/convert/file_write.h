// Writing a file whole: to a temporary file in the target folder, flushed, read back and renamed
// over the target, so an existing file is never left half-written. The window (through Desktop)
// and icogen-convert save with this.
#pragma once

#include <string>

#include "convert/file_system.h"
#include "icon/icon_file.h"

namespace icogen::convert {

// ReadOnly: the target exists and may not be written (see isWriteProtected); it is left alone.
enum class WriteStatus { Ok, CannotCreate, WriteFailed, VerifyFailed, RenameFailed, ReadOnly };

// Paths are in the local (file system) encoding.

// A target that may not be written is refused (WriteStatus::ReadOnly), not replaced.
WriteStatus writeFileAtomically(const std::string& localPath, const ByteBuffer& bytes);

// The same in two steps, for writing several files all or nothing: stageFile writes the bytes
// under a temporary name in the target's folder (flushed and read back); commitStaged puts the
// file in place, discardStaged removes it. Nothing at the target changes before the commit.
struct StagedFile {
    std::string temporary;  // empty when nothing was staged
    std::string target;     // the file the commit replaces (a link's target, not the link)
};
struct StageResult {
    WriteStatus status = WriteStatus::CannotCreate;
    StagedFile file;  // set when status is Ok
};
StageResult stageFile(const std::string& localPath, const ByteBuffer& bytes);
WriteStatus commitStaged(const StagedFile& file);
void discardStaged(const StagedFile& file);

}  // namespace icogen::convert
