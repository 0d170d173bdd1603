// icogen-convert: picture files in, icon files out. Needs no display.
#include <iostream>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "convert/file_system.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = icogen::convert::commandLineArguments(argc, argv);
    const int code = icogen::cli::runConvert(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
