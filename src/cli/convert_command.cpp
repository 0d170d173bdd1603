/*
 * Turns a parsed command line into one action: a usage error, help or version text comes first,
 * otherwise the chosen mode's function runs and its exit code is returned.
 */
#include "cli/convert_command.h"

#include <ostream>

#include "cli/modes.h"
#include "icogen/version.h"

namespace icogen::cli {

std::string versionText() {
    return std::string(kProgramName) + " " + ICOGEN_VERSION + "\n";
}

int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const ParsedArguments parsed = parseArguments(args);
    // A parse failure prints the reason, a blank line and the full usage text on err, then returns
    // exitUsage.
    if (!parsed.options) {
        err << kProgramName << ": " << parsed.error << "\n\n" << usageText();
        return exitUsage;
    }
    const Options& options = *parsed.options;
    // Help is checked before version, so asking for both prints only the usage text.
    if (options.help) {
        out << usageText();
        return exitOk;
    }
    if (options.version) {
        out << versionText();
        return exitOk;
    }
    switch (options.mode) {
        case Mode::List:
            return listIcons(options, out, err);
        case Mode::Extract:
            return extractIcons(options, err);
        case Mode::Set:
            return makeIconSet(options, out, err);
        case Mode::Convert:
            break;
    }
    // Reached for Mode::Convert, and for any mode value the switch does not list.
    return convertPictures(options, err);
}

}  // namespace icogen::cli
