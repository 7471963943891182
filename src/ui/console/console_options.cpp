/*
 * Sorts the arguments into help, an unknown option or a normal run, without changing them, and
 * holds the usage text.
 */
#include "ui/console/console_options.h"

namespace kestrel {

const char* const kConsoleUsage =
    "usage: kestrel [/c]\n"
    "Runs the plug-in as the host does: started in its folder below the host's, it reads\n"
    "../olm.ini, fetches, parses and writes the data sets, and prints the window's lines.\n"
    "  /c          show the version texts instead (the About box)\n"
    "  -h, --help  show this text\n"
    "Environment:\n"
    "  KESTREL_PRESSES      button presses to make, as BUTTON@TRIGGER;... (stop@after:500)\n"
    "  KESTREL_DIAGNOSTICS  a file for the developers' log\n"
    "  TMPDIR               the temporary folder\n";

ConsoleRequest ReadConsoleOptions(const std::vector<std::string>& args, std::string& unknown) {
    // Help wins wherever it stands: it is asked by someone who wants nothing run.
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") return ConsoleRequest::Usage;
    }
    // A second pass, so that "-x --help" gives Usage; unknown is written here alone.
    for (const std::string& arg : args) {
        // The empty test comes first because arg[0] is read next. "/c" has no dash and so ends in
        // Run.
        if (!arg.empty() && arg[0] == '-') {
            unknown = arg;
            return ConsoleRequest::UnknownOption;
        }
    }
    return ConsoleRequest::Run;
}

}  // namespace kestrel
