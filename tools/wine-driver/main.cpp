// wine-driver.exe COMMAND ARGS...: drives kestrel.exe in tests under Wine. Arguments arrive as
// UTF-16 (Wine converts the UTF-8 command line); output is UTF-8.
#include <windows.h>

#include <string>

#include "commands.h"
#include "driver_output.h"

namespace {

// One row serves both the lookup in wmain and the list that Usage prints.
struct Command {
    const wchar_t* name;
    // Exact count after the command name. Commands index args without checking its size, so this
    // must cover their highest index: Drag reads args[4], hence 5.
    size_t argCount;
    const wchar_t* usage;
    int (*run)(const driver::Args&);
};

// New commands go here.
const Command kCommands[] = {
    {L"hold-mutex", 2, L"hold-mutex NAME SECONDS", driver::HoldMutex},
    {L"version-info", 1, L"version-info FILE", driver::VersionInfo},
    {L"wait-window", 2, L"wait-window TITLE TIMEOUT_MS", driver::WaitWindow},
    {L"close-window", 1, L"close-window TITLE", driver::CloseWindow},
    {L"window-text", 1, L"window-text TITLE", driver::WindowText},
    {L"click", 2, L"click TITLE CONTROL_ID", driver::Click},
    {L"key", 2, L"key TITLE escape|return|space|tab", driver::Key},
    {L"window-rect", 1, L"window-rect TITLE", driver::WindowRect},
    {L"window-region", 1, L"window-region TITLE", driver::WindowRegion},
    {L"control-states", 1, L"control-states TITLE", driver::ControlStates},
    {L"click-wait", 2, L"click-wait TITLE CONTROL_ID", driver::ClickWait},
    {L"click-label", 2, L"click-label TITLE CONTROL_ID", driver::ClickLabel},
    {L"count-windows", 1, L"count-windows TITLE", driver::CountWindows},
    {L"drag", 5, L"drag TITLE X Y DX DY", driver::Drag},
};

// Goes to standard error, keeping standard output for results; 2 is also what commands return for
// malformed arguments.
int Usage() {
    driver::WriteError(L"usage: wine-driver COMMAND ARGS...");
    for (const Command& c : kCommands) driver::WriteError(std::wstring(L"  ") + c.usage);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Usage();
    const std::wstring name = argv[1];
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        // Skips the program and command names: "click T 5" has argc 4 and gives {T, 5}. With argc
        // 2 the range is empty.
        driver::Args args(argv + 2, argv + argc);
        if (args.size() != c.argCount) return Usage();
        return c.run(args);
    }
    // Reached when no name matches exactly, including case.
    return Usage();
}
