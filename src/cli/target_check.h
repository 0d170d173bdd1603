// The one check made before any file is written: may this path be written?
#pragma once

#include <optional>
#include <string>

namespace icogen::cli {

// Why `target` may not be written, or none when it may: a folder is in the way; a read-only file
// is never replaced, not even with --force (renaming over it would take its protection away);
// anything else that exists (a link leading nowhere too) is replaced only with --force.
std::optional<std::string> checkTarget(const std::string& target, bool force);

}  // namespace icogen::cli
