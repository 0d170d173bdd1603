#include "iconset/write_set.h"

#include <algorithm>
#include <set>

#include "convert/file_system.h"

namespace icogen::iconset {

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

    for (const MadeFile& f : files) {
        const std::string target = folder + '/' + f.path;
        convert::StageResult s = convert::stageFile(target, f.bytes);
        if (s.status != convert::WriteStatus::Ok) return undo({s.status, target});
        staged.push_back(std::move(s.file));
    }
    // Everything is written: now into place.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (const auto status = convert::commitStaged(staged[i]);
            status != convert::WriteStatus::Ok) {
            for (std::size_t j = i; j < staged.size(); ++j) convert::discardStaged(staged[j]);
            return {status, staged[i].target};
        }
    }
    return {};
}

}  // namespace icogen::iconset
