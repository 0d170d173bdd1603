/*
 * Writes a set of files all or nothing in two phases that share a StagedSet. stageSet makes the
 * folders the paths need and writes every file under a temporary name, several at once. commitSet
 * then renames them all into place, several at once, and reverses the completed renames if any
 * fails. Both phases remove the folders made for the set when they fail. writeSet runs them in
 * that order and commits only after staging succeeded.
 */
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

// Each slash in a path ends a folder name: folder F and path "web/icons/a.png" add "F/web" and
// then "F/web/icons". The set drops repeats while the vector keeps first-seen order, so F comes
// first and each folder follows those holding it; a path with no slash adds nothing.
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

namespace {

void removeFolders(const std::vector<std::string>& created) {
    // Walked backwards because the list is outermost first, so inner folders are removed before
    // the folders holding them.
    for (auto it = created.rbegin(); it != created.rend(); ++it) convert::removeFolder(*it);
}

}  // namespace

SetWriteResult stageSet(const std::string& folder, const std::vector<MadeFile>& files,
                        StagedSet& staged) {
    // Cleared first so that a failure leaves `staged` empty, whatever it held on entry.
    staged = {};
    std::vector<std::string> created;
    auto undo = [&](SetWriteResult result) {
        for (const convert::StagedFile& s : staged.files) convert::discardStaged(s);
        staged.files.clear();
        removeFolders(created);
        return result;
    };

    std::vector<std::string> paths;
    for (const MadeFile& f : files) paths.push_back(f.path);
    // makeFolders records in `created` the folders it made, which undo later removes.
    for (const std::string& inner : foldersOf(folder, paths))
        if (!convert::makeFolders(inner, &created))
            return undo({convert::WriteStatus::CannotCreate, inner});

    // Each file is flushed to the disk before it counts as written; the waits overlap when the
    // files are written side by side.
    std::vector<convert::StageResult> results(files.size());
    // Each task writes only its own slot of results, and a thrown exception becomes WriteFailed
    // for that file instead of leaving the worker.
    forEachIndex(files.size(), kWriters, [&](std::size_t i, std::size_t) {
        try {
            results[i] = convert::stageFile(folder + '/' + files[i].path, files[i].bytes);
        } catch (const std::exception&) {
            results[i].status = convert::WriteStatus::WriteFailed;
        }
    });
    std::optional<SetWriteResult> failure;
    // All files are waited for before deciding, so every file that did stage is discarded by undo;
    // the failure reported is the first in file order, not the first in time.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (results[i].status == convert::WriteStatus::Ok)
            staged.files.push_back(std::move(results[i].file));
        else if (!failure)
            failure = SetWriteResult{results[i].status, folder + '/' + files[i].path};
    }
    if (failure) return undo(*failure);
    // Handed over only on success, so commitSet can remove these folders if a rename fails.
    staged.createdFolders = std::move(created);
    return {};
}

SetWriteResult commitSet(const StagedSet& set) {
    // Second names for the files the renames replace, so that each rename can be undone.
    std::vector<convert::StagedFile> files = set.files;
    // Works on a copy because keepReplaced changes each StagedFile and the set is const.
    for (convert::StagedFile& f : files) convert::keepReplaced(f);

    // Defaults to Ok, so an empty set commits with nothing to do.
    std::vector<convert::WriteStatus> committed(files.size(), convert::WriteStatus::Ok);
    forEachIndex(files.size(), kWriters, [&](std::size_t i, std::size_t) {
        committed[i] = convert::commitStaged(files[i]);
    });
    const auto failed = std::find_if(committed.begin(), committed.end(), [](auto status) {
        return status != convert::WriteStatus::Ok;
    });
    if (failed == committed.end()) {
        for (const convert::StagedFile& f : files) convert::dropReplaced(f);
        return {};
    }

    // One could not be put in place: put back what the others replaced.
    const auto at = static_cast<std::size_t>(failed - committed.begin());
    SetWriteResult result{*failed, files[at].target};
    // undoCommit runs before the && is checked, so every committed file is put back even after an
    // earlier undo failed; `undone` stays true only if all of them succeed.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (committed[i] == convert::WriteStatus::Ok)
            result.undone = convert::undoCommit(files[i]) && result.undone;
        else
            convert::discardStaged(files[i]);
        convert::dropReplaced(files[i]);
    }
    // Removed only after every file of the set has been undone or discarded.
    removeFolders(set.createdFolders);
    return result;
}

SetWriteResult writeSet(const std::string& folder, const std::vector<MadeFile>& files) {
    StagedSet staged;
    const SetWriteResult result = stageSet(folder, files, staged);
    if (!result.ok()) return result;
    return commitSet(staged);
}

}  // namespace icogen::iconset
