// Writing many files all or nothing, as a lock file is written: every file goes under a temporary
// name beside its place and is synced; only when all are written are they renamed into place.
// On a failure before that, every temporary file and every folder made for the set are removed,
// and whatever was there before is as it was. A rename that fails after others succeeded is
// undone too: each file a rename replaced was given a second name first, and is put back.
#pragma once

#include <string>
#include <vector>

#include "convert/file_write.h"
#include "iconset/make_set.h"

namespace icogen::iconset {

struct SetWriteResult {
    convert::WriteStatus status = convert::WriteStatus::Ok;
    std::string path;    // the file or folder at fault
    bool undone = true;  // on a failure: everything is as it was before
    bool ok() const { return status == convert::WriteStatus::Ok; }
};

// Writes each file at `folder` + "/" + its path, making the folders it needs: stageSet and then
// commitSet.
SetWriteResult writeSet(const std::string& folder, const std::vector<MadeFile>& files);

// A set written under temporary names, not yet in place.
struct StagedSet {
    std::vector<convert::StagedFile> files;
    std::vector<std::string> createdFolders;  // outermost first
};
// Makes the folders and writes every file under its temporary name; on a failure, removes what
// it made and leaves `staged` empty.
SetWriteResult stageSet(const std::string& folder, const std::vector<MadeFile>& files,
                        StagedSet& staged);
// Puts every staged file in place, or, when one cannot be, none: those already in place are
// undone, the rest removed, and the folders made for the set too.
SetWriteResult commitSet(const StagedSet& staged);

// The folders a file of the set lies in, from `folder` down: "F", "F/web", ... each once.
std::vector<std::string> foldersOf(const std::string& folder,
                                   const std::vector<std::string>& paths);

}  // namespace icogen::iconset
