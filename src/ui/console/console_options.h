// The native program's own options, read before anything runs. They start with '-'; every other
// argument is the host's, as kestrel.exe takes it (KestrelMain).
#pragma once

#include <string>
#include <vector>

namespace kestrel {

enum class ConsoleRequest {
    Run,            // the host's run, or its About box for /c
    Usage,          // -h or --help
    UnknownOption,  // any other argument starting with '-'
};

// `unknown` is set to the first unknown option.
ConsoleRequest ReadConsoleOptions(const std::vector<std::string>& args, std::string& unknown);

// How to run it, for -h and --help and after an unknown option.
extern const char* const kConsoleUsage;

}  // namespace kestrel
