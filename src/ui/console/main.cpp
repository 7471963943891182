// Native console front end: the same entry, first activation and pipeline as kestrel.exe.
#include <cstdio>
#include <string>
#include <vector>

#include "app/entry.h"
#include "ui/console/console_options.h"
#include "ui/console/console_shell.h"

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string unknown;
    switch (kestrel::ReadConsoleOptions(args, unknown)) {
        case kestrel::ConsoleRequest::Usage:
            std::fputs(kestrel::kConsoleUsage, stdout);
            return 0;
        case kestrel::ConsoleRequest::UnknownOption:
            std::fprintf(stderr, "kestrel: unknown option '%s'\n%s", unknown.c_str(),
                         kestrel::kConsoleUsage);
            // Help goes to stdout with code 0; a bad option goes to stderr with 2, so that a
            // calling script can tell them apart.
            return 2;
        case kestrel::ConsoleRequest::Run:
            break;
    }
    kestrel::ConsoleShell shell;
    // The arguments go on whole, "/c" included, and shell lives until the call returns.
    return kestrel::KestrelMain(args, shell);
}
