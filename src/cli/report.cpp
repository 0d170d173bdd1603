/*
 * Reporter prints each failure as one stderr line and remembers that one happened; readPicture
 * reads a file and reports through it when that fails.
 */
#include "cli/report.h"

#include <ostream>

#include "cli/reasons.h"

namespace icogen::cli {

void Reporter::fail(const std::string& file, const std::string& reason) {
    err_ << kProgramName << ": " << file << ": " << reason << '\n';
    // Once set, failed_ is never cleared.
    failed_ = true;
}

bool readPicture(const std::string& path, convert::ReadResult& into, Reporter& report) {
    into = convert::readFile(path);
    // Empty data counts as a failure and reaches readReason with an Ok status.
    if (into.ok() && !into.data().empty()) return true;
    report.fail(path, readReason(into.status));
    return false;
}

}  // namespace icogen::cli
