// Writing many files all or nothing, as a lock file is written: every file goes under a temporary
// name beside its place and is synced; only when all are written are they renamed into place.
// On a failure before that, every temporary file and every folder made for the set are removed,
// and whatever was there before is as it was.
#pragma once

#include <string>
#include <vector>

#include "convert/file_write.h"
#include "iconset/make_set.h"

namespace icogen::iconset {

struct SetWriteResult {
    convert::WriteStatus status = convert::WriteStatus::Ok;
    std::string path;  // the file or folder at fault
    bool ok() const { return status == convert::WriteStatus::Ok; }
};

// Writes each file at `folder` + "/" + its path, making the folders it needs.
SetWriteResult writeSet(const std::string& folder, const std::vector<MadeFile>& files);

// The folders a file of the set lies in, from `folder` down: "F", "F/web", ... each once.
std::vector<std::string> foldersOf(const std::string& folder,
                                   const std::vector<std::string>& paths);

}  // namespace icogen::iconset
