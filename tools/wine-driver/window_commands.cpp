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

// A number that may be negative, or false.
bool ParseInt(const std::wstring& text, int& value) {
    const bool negative = !text.empty() && text[0] == L'-';
    const long long n = ParseCount(negative ? text.substr(1) : text);
    if (n < 0 || n > 100000) return false;
    value = static_cast<int>(negative ? -n : n);
    return true;
}

std::wstring Rect(const RECT& r) {
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom);
}

BOOL CALLBACK PrintState(HWND child, LPARAM) {
    WriteLine(std::to_wstring(GetDlgCtrlID(child)) +
              (IsWindowEnabled(child) ? L"\tenabled" : L"\tdisabled"));
    return TRUE;
}

struct TitleCount {
    const std::wstring* title;
    int count;
};

BOOL CALLBACK CountTitled(HWND hwnd, LPARAM param) {
    auto* c = reinterpret_cast<TitleCount*>(param);
    wchar_t text[256] = L"";
    GetWindowTextW(hwnd, text, 256);
    if (IsWindowVisible(hwnd) && *c->title == text) ++c->count;
    return TRUE;
}

// Mouse input as the user gives it, at a screen point.
void SendMouse(POINT at, DWORD flags) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((at.x * 65535LL) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = static_cast<LONG>((at.y * 65535LL) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    SendInput(1, &in, sizeof in);
    Sleep(kPollMs);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t className[128] = L"";
    GetClassNameW(child, className, 128);
    WriteLine(std::to_wstring(GetDlgCtrlID(child)) + L"\t" + className + L"\t" + TextOf(child));
    return TRUE;
}

// The control with identifier args[1] in the top-level window titled args[0]; status 2 when the
// identifier is no number.
HWND FindControl(const Args& args, int& status) {
    const long long id = ParseCount(args[1]);
    if (id < 0) {
        status = 2;
        return nullptr;
    }
    HWND hwnd = FindTopLevel(args[0]);
    return hwnd ? GetDlgItem(hwnd, static_cast<int>(id)) : nullptr;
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
    int status = 0;
    HWND control = FindControl(args, status);
    if (status == 2) return 2;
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

// Two lines: the window's rectangle on the screen and its client area's, each as left top right
// bottom.
int WindowRect(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    RECT r, client;
    if (!hwnd || !GetWindowRect(hwnd, &r) || !GetClientRect(hwnd, &client)) return 1;
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    WriteLine(Rect(r));
    WriteLine(Rect(client));
    return 0;
}

// The window region's rectangles in window coordinates, one per line; 1 without a region.
int WindowRegion(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    if (!hwnd) return 1;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(hwnd, region);
    const DWORD size = kind == ERROR ? 0 : GetRegionData(region, 0, nullptr);
    std::vector<BYTE> data(size);
    if (size == 0 || GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) {
        DeleteObject(region);
        return 1;
    }
    DeleteObject(region);
    const auto* rgn = reinterpret_cast<const RGNDATA*>(data.data());
    const auto* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
    for (DWORD i = 0; i < rgn->rdh.nCount; ++i) WriteLine(Rect(rects[i]));
    return 0;
}

// One line per child control: its identifier and "enabled" or "disabled".
int ControlStates(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    if (!hwnd) return 1;
    EnumChildWindows(hwnd, PrintState, 0);
    return 0;
}

// Sent: returns once the click's handler has returned (not for Pause, whose handler holds), then
// the control states as control-states prints them.
int ClickWait(const Args& args) {
    int status = 0;
    HWND control = FindControl(args, status);
    if (status == 2) return 2;
    DWORD_PTR result = 0;
    if (!control ||
        !SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) {
        return 1;
    }
    EnumChildWindows(GetParent(control), PrintState, 0);
    return 0;
}

// A press and release of the left button on a label (it notifies its window of clicks).
int ClickLabel(const Args& args) {
    int status = 0;
    HWND control = FindControl(args, status);
    if (status == 2) return 2;
    if (!control) return 1;
    const bool down = PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    const bool up = PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    return down && up ? 0 : 1;
}

// How many visible top-level windows have this title.
int CountWindows(const Args& args) {
    TitleCount count{&args[0], 0};
    EnumWindows(CountTitled, reinterpret_cast<LPARAM>(&count));
    WriteLine(std::to_wstring(count.count));
    return 0;
}

// Presses the left button at client point X, Y of the window, moves the mouse by DX, DY in
// steps and lets go, as a user drags.
int Drag(const Args& args) {
    HWND hwnd = FindTopLevel(args[0]);
    int x, y, dx, dy;
    if (!ParseInt(args[1], x) || !ParseInt(args[2], y) || !ParseInt(args[3], dx) ||
        !ParseInt(args[4], dy)) {
        return 2;
    }
    if (!hwnd) return 1;
    POINT at{x, y};
    ClientToScreen(hwnd, &at);
    SendMouse(at, 0);
    SendMouse(at, MOUSEEVENTF_LEFTDOWN);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        SendMouse({at.x + dx * i / kSteps, at.y + dy * i / kSteps}, 0);
    }
    SendMouse({at.x + dx, at.y + dy}, MOUSEEVENTF_LEFTUP);
    Sleep(200);  // the window's move ends in its own thread
    return 0;
}

}  // namespace driver
