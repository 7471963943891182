// A top-level window object: the window procedure finds `this` in GWLP_USERDATA (set from
// WM_NCCREATE on) and hands each message to onMessage. No exception ever leaves the procedure:
// it goes to the application's exception hook instead.
#pragma once

#include <windows.h>

#include <string>

namespace kestrel::ui {

class Window {
  public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return hwnd_; }

  protected:
    // Registers the class on first use; the window procedure is shared by every subclass.
    static void RegisterWindowClass(const wchar_t* className, HICON icon);
    // Creates the window with a client area of clientWidth x clientHeight. Raises KestrelError.
    void create(const wchar_t* className, const std::string& caption, DWORD style, DWORD exStyle,
                int x, int y, int clientWidth, int clientHeight, HWND owner);
    virtual LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
};

// Hands an exception that reached an event handler to the application's hook; never raises.
void ReportException(const std::exception& e);

}  // namespace kestrel::ui
