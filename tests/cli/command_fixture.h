// What icogen-convert's tests share: a private folder, the command run in the test's own process
// with its output kept, and output taken apart into lines.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "convert/temp_folder.h"

namespace icogen::test {

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A path in the folder, as the command line names it.
    std::string path(const std::string& name) const { return dir.filePath(name); }
    // Runs icogen-convert with `args` (without the program's name); keeps what it printed.
    int run(std::vector<std::string> args) {
        std::ostringstream o, e;
        const int code = cli::runConvert(args, o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    TempFolder dir;
    std::string out, err;
};

}  // namespace icogen::test
