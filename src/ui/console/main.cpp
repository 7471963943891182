// Native console front end: the same entry, first activation and pipeline as kestrel.exe.
#include <string>
#include <vector>

#include "app/entry.h"
#include "ui/console/console_shell.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kestrel::ConsoleShell shell;
    return kestrel::KestrelMain(args, shell);
}
