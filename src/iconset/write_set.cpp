#include "iconset/write_set.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "convert/file_system.h"
#include "iconset/parallel.h"

namespace icogen::iconset {
namespace {

// Writers at once: waiting for the disk, not computing, so more than the cores.
constexpr std::size_t kWriters = 8;

}  // namespace

std::vector<std::string> foldersOf(const std::string& folder,
                                   const std::vector<std::string>& paths) {
    std::vector<std::string> folders{folder};
    std::set<std::string> seen{folder};
    for (const std::string& path : paths) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string inner = folder + '/' + path.substr(0, slash);
            if (seen.insert(inner).second) folders.push_back(inner);
        }
    }
    return folders;
}

SetWriteResult writeSet(const std::string& folder, const std::vector<MadeFile>& files) {
    std::vector<std::string> created;
    std::vector<convert::StagedFile> staged;
    auto undo = [&](SetWriteResult result) {
        for (const convert::StagedFile& s : staged) convert::discardStaged(s);
        for (auto it = created.rbegin(); it != created.rend(); ++it) convert::removeFolder(*it);
        return result;
    };

    std::vector<std::string> paths;
    for (const MadeFile& f : files) paths.push_back(f.path);
    for (const std::string& inner : foldersOf(folder, paths))
        if (!convert::makeFolders(inner, &created))
            return undo({convert::WriteStatus::CannotCreate, inner});

    // Each file is flushed to the disk before it counts as written; the waits overlap when the
    // files are written side by side.
    std::vector<convert::StageResult> results(files.size());
    forEachIndex(files.size(), kWriters, [&](std::size_t i, std::size_t) {
        try {
            results[i] = convert::stageFile(folder + '/' + files[i].path, files[i].bytes);
        } catch (const std::exception&) {
            results[i].status = convert::WriteStatus::WriteFailed;
        }
    });
    std::optional<SetWriteResult> failure;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (results[i].status == convert::WriteStatus::Ok)
            staged.push_back(std::move(results[i].file));
        else if (!failure)
            failure = SetWriteResult{results[i].status, folder + '/' + files[i].path};
    }
    if (failure) return undo(*failure);

    // Everything is written: now into place.
    std::vector<convert::WriteStatus> committed(staged.size(), convert::WriteStatus::Ok);
    forEachIndex(staged.size(), kWriters, [&](std::size_t i, std::size_t) {
        committed[i] = convert::commitStaged(staged[i]);
    });
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (committed[i] == convert::WriteStatus::Ok) continue;
        for (std::size_t j = 0; j < staged.size(); ++j)
            if (committed[j] != convert::WriteStatus::Ok) convert::discardStaged(staged[j]);
        return {committed[i], staged[i].target};
    }
    return {};
}

}  // namespace icogen::iconset
