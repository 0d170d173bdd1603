/*
 * Checks one output path in a fixed order (a folder, then write protection, then existence without
 * force) and returns the first reason found.
 */
#include "cli/target_check.h"

#include "convert/file_system.h"

namespace icogen::cli {

std::optional<std::string> checkTarget(const std::string& target, bool force) {
    if (convert::pathKind(target) == convert::PathKind::Folder) return target + " is a folder";
    if (convert::isWriteProtected(target.c_str())) return target + " is read-only; not replaced";
    if (!force && convert::pathExists(target))
        return target + " already exists (--force replaces it)";
    return std::nullopt;
}

}  // namespace icogen::cli
