#include <windows.h>

#include <vector>

#include "commands.h"
#include "driver_output.h"

namespace driver {

namespace {

constexpr DWORD kPollMs = 20;
constexpr UINT kSendTimeoutMs = 5000;

HWND FindTopLevel(const std::wstring& title) { return FindWindowW(nullptr, title.c_str()); }

// The control's text as its own window procedure gives it (works across processes).
std::wstring TextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &length)) {
        return {};
    }
    std::vector<wchar_t> buf(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                        SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied);
    return std::wstring(buf.data(), copied);
}

struct KeyName {
    const wchar_t* name;
    WORD key;
};
const KeyName kKeys[] = {
    {L"escape", VK_ESCAPE}, {L"return", VK_RETURN}, {L"space", VK_SPACE}, {L"tab", VK_TAB}};

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t className[128] = L"";
    GetClassNameW(child, className, 128);
    WriteLine(std::to_wstring(GetDlgCtrlID(child)) + L"\t" + className + L"\t" + TextOf(child));
    return TRUE;
}

}  // namespace

int WaitWindow(const Args& args) {
    const long long timeout = ParseCount(args[1]);
    if (timeout < 0) return 2;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout);
    for (;;) {
        if (FindTopLevel(args[0])) return 0;
        if (GetTickCount64() >= deadline) return 1;
        Sleep(kPollMs);
    }
}

int CloseWindow(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    if (!hwnd) return 1;
    return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
}

// One line per child control: its identifier, class name and text, separated by tabs.
int WindowText(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    if (!hwnd) return 1;
    EnumChildWindows(hwnd, PrintChild, 0);
    return 0;
}

// Posted, not sent: a handler may run a long nested loop, and the driver must not wait for it.
int Click(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    const long long id = ParseCount(args[1]);
    if (id < 0) return 2;
    HWND control = hwnd ? GetDlgItem(hwnd, static_cast<int>(id)) : nullptr;
    if (!control) return 1;
    return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
}

// A key press and release, posted to the control that has the window thread's focus.
int Key(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    if (!hwnd) return 1;
    WORD key = 0;
    for (const KeyName& k : kKeys) {
        if (args[1] == k.name) key = k.key;
    }
    if (!key) return 2;
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = hwnd;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info) && info.hwndFocus) {
        target = info.hwndFocus;
    }
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    const bool down = PostMessageW(target, WM_KEYDOWN, key, scan | 1);
    const bool up = PostMessageW(target, WM_KEYUP, key, scan | 1 | (3u << 30));
    return down && up ? 0 : 1;
}

}  // namespace driver
