// Writing a file whole: what is the same on every system (file_write_posix.cpp and
// file_write_windows.cpp stage and commit).
#include "convert/file_write.h"

namespace icogen::convert {

WriteStatus writeFileAtomically(const std::string& localPath, const ByteBuffer& bytes) {
    const StageResult staged = stageFile(localPath, bytes);
    if (staged.status != WriteStatus::Ok) return staged.status;
    const WriteStatus committed = commitStaged(staged.file);
    if (committed != WriteStatus::Ok) discardStaged(staged.file);
    return committed;
}

}  // namespace icogen::convert
