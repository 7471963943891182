/*
 * Each run method keeps its window object on the stack while the message loop runs, which ends on
 * WM_QUIT or when GetMessageW fails with -1.
 */
#include "ui/win32/win32_ui_shell.h"

#include <windows.h>

#include "platform/win32/win32_services.h"
#include "ui/win32/about_box.h"
#include "ui/win32/progress_window.h"

namespace kestrel::ui {

void RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) platform::DispatchQueuedMessage(msg);
}

void Win32UiShell::runAboutBox() {
    AboutBox box(nullptr);
    box.show();
    RunMessageLoop();
}

void Win32UiShell::runProgressWindow() {
    ProgressWindow window;
    window.show();
    RunMessageLoop();
}

}  // namespace kestrel::ui
