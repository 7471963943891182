/*
 * Ties a Win32 window to a C++ object and routes its messages to a virtual handler. A subclass
 * registers its window class and then calls create, which sends `this` along as the creation
 * parameter for WindowProc to store. Object and window may end in either order: the destructor
 * destroys a living window, and WM_NCDESTROY clears hwnd_ so that a later destructor has nothing
 * to do.
 */
#include "ui/win32/window.h"

#include "app/application.h"
#include "base/error.h"
#include "platform/win32/win32_text.h"

namespace kestrel::ui {

void ReportException(const std::exception& e) {
    try {
        Application::instance().handleException(e);
    } catch (...) {
        // The hook only writes a log line; nothing is left to tell.
    }
}

Window::~Window() {
    if (hwnd_) {
        // Detach first: no message may reach a half-destroyed object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        // With the pointer cleared, WM_DESTROY and WM_NCDESTROY go to DefWindowProcW, and
        // onMessage does not see them.
        DestroyWindow(hwnd_);
    }
}

void Window::RegisterWindowClass(const wchar_t* className, HICON icon) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // A class already registered under this name stays as it is, with its first icon.
    if (GetClassInfoExW(instance, className, &existing)) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    if (!RegisterClassExW(&wc))
        throw KestrelError("ウィンドウクラスを登録できません (RegisterClassExW)");
}

void Window::create(const wchar_t* className, const std::string& caption, DWORD style,
                    DWORD exStyle, int x, int y, int clientWidth, int clientHeight, HWND owner) {
    RECT r = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // The result is not stored: WindowProc has set hwnd_ during this call.
    HWND hwnd = CreateWindowExW(exStyle, className, platform::ToWide(caption).c_str(), style, x, y,
                                r.right - r.left, r.bottom - r.top, owner, nullptr,
                                GetModuleHandleW(nullptr), this);
    if (!hwnd) throw KestrelError("ウィンドウを作成できません (CreateWindowExW)");
}

LRESULT Window::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Window*>(created->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Windows can send messages such as WM_GETMINMAXINFO before WM_NCCREATE, when no object is
    // attached yet.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->onMessage(msg, wParam, lParam);
    } catch (const std::exception& e) {
        ReportException(e);
        // Returning -1 from WM_CREATE makes CreateWindowExW return null, so create raises its own
        // error.
        result = msg == WM_CREATE ? -1 : 0;  // a window that cannot be made is not shown
    } catch (...) {
        result = msg == WM_CREATE ? -1 : 0;
    }
    // The last message of a window. `self` is used after onMessage, so a handler must not delete
    // its object.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

}  // namespace kestrel::ui
