// icogen-convert starts without loading what only some pictures need: librsvg and the forty
// libraries beneath it are loaded when the first SVG is opened.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "convert/temp_folder.h"

namespace icogen::test {
namespace {

// What the dynamic loader reports opening while the command runs.
std::string loadedFiles(const std::string& arguments) {
    const std::string command =
        "LD_DEBUG=files '" ICOGEN_BIN_DIR "/icogen-convert' " + arguments + " 2>&1 >/dev/null";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

TEST(StartUp, LoadsLibrsvgOnlyForAnSvg) {
    if (::access(ICOGEN_BIN_DIR "/icogen-convert", X_OK) != 0)
        GTEST_SKIP() << "icogen-convert is not built";
    const std::string version = loadedFiles("--version");
    ASSERT_NE(version.find("libpng"), std::string::npos) << "the loader reported nothing";
    EXPECT_EQ(version.find("librsvg"), std::string::npos);
    EXPECT_EQ(version.find("libcairo"), std::string::npos);

    // The check itself sees librsvg when it is loaded.
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string logo =
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
        "<rect width='8' height='4' fill='red'/></svg>";
    putFile(dir.filePath("logo.svg"), ByteBuffer(logo.begin(), logo.end()));
    const std::string converting = loadedFiles("--favicon -o '" + dir.filePath("logo.ico") + "' '" +
                                               dir.filePath("logo.svg") + "'");
    EXPECT_NE(converting.find("librsvg"), std::string::npos);
    EXPECT_EQ(::access(dir.filePath("logo.ico").c_str(), F_OK), 0) << "the SVG was converted";
}

}  // namespace
}  // namespace icogen::test
