// How icogen-convert tells what went wrong: one line on standard error for each file it could not
// do, naming the file; the exit code remembers that anything failed.
#pragma once

#include <iosfwd>
#include <string>

#include "convert/file_read.h"

namespace icogen::cli {

inline constexpr const char* kProgramName = "icogen-convert";

enum ExitCode : int {
    exitOk = 0,      // every file was done
    exitFailed = 1,  // at least one was not (each named on stderr)
    exitUsage = 2,   // the command line itself is wrong
};

class Reporter {
  public:
    explicit Reporter(std::ostream& err) : err_(err) {}
    // "icogen-convert: FILE: REASON"
    void fail(const std::string& file, const std::string& reason);
    bool failed() const { return failed_; }

  private:
    std::ostream& err_;
    bool failed_ = false;
};

// A picture file read whole, or false with the reason reported under its name (an empty file
// counts as unreadable).
bool readPicture(const std::string& path, convert::ReadResult& into, Reporter& report);

}  // namespace icogen::cli
