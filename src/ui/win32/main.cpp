// kestrel.exe: the Windows entry point.
// clang-format off
#include <windows.h>  // first: the other Win32 headers need it
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <exception>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/services.h"
#include "platform/win32/win32_text.h"
#include "ui/win32/win32_ui_shell.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The services (and with them the dispatcher) belong to this, the UI thread.
    try {
        kestrel::platform::services();
    } catch (const std::exception&) {
        return 0;  // no message window: nothing can run, and nothing is shown
    }

    std::vector<std::string> args;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i) args.push_back(kestrel::platform::FromWide(argv[i]));
        LocalFree(argv);
    }
    kestrel::ui::Win32UiShell shell;
    return kestrel::KestrelMain(args, shell);
}
