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
    std::string temporary;   // empty when nothing was staged
    std::string target;      // the file the commit replaces (a link's target, not the link)
    bool replacing = false;  // a file was at the target when it was staged
    std::string replaced;    // see keepReplaced; empty when none was kept
};
struct StageResult {
    WriteStatus status = WriteStatus::CannotCreate;
    StagedFile file;  // set when status is Ok
};
StageResult stageFile(const std::string& localPath, const ByteBuffer& bytes);
WriteStatus commitStaged(const StagedFile& file);
void discardStaged(const StagedFile& file);

// So that a commit can be undone: before it, keepReplaced gives the file at the target a second
// name beside it (a hard link: nothing is copied, and the file keeps its owner and permissions).
// False when the file system has no second names: that commit cannot be undone. undoCommit puts
// the replaced file back, or removes the committed file when it replaced none (false when it
// cannot); dropReplaced removes the second name when it is no longer needed.
bool keepReplaced(StagedFile& file);
bool undoCommit(const StagedFile& file);
void dropReplaced(const StagedFile& file);

}  // namespace icogen::convert
