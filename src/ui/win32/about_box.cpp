#include "ui/win32/about_box.h"

#include "platform/services.h"
#include "platform/version_info.h"
#include "platform/win32/win32_services.h"
#include "ui/win32/controls.h"

namespace kestrel::ui {

namespace {

constexpr wchar_t kClassName[] = L"TAboutForm";
constexpr int kClientWidth = 334;
constexpr int kClientHeight = 204;
constexpr int kIconSize = 64;

enum ControlId { kIdTitle = 101, kIdVersion, kIdCopyLeft };

// Centre of the owner, or of the screen for the main window.
POINT CentredOn(HWND hwnd, HWND owner) {
    RECT box, area;
    GetWindowRect(hwnd, &box);
    if (owner) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    return {area.left + ((area.right - area.left) - (box.right - box.left)) / 2,
            area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2};
}

}  // namespace

AboutBox::AboutBox(HWND owner) : owner_(owner) {
    icon_ = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    RegisterWindowClass(kClassName, icon_);
    create(kClassName, "バージョン情報", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
           WS_EX_DLGMODALFRAME, 286, 96, kClientWidth, kClientHeight, owner);
}

void AboutBox::show() {
    POINT at = CentredOn(hwnd(), owner_);
    SetWindowPos(hwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

void AboutBox::FormCreate() {
    platform::TVersion version;
    platform::ReadVersionInfo(platform::Proc().programFileName(), version);
    HFONT font = UiFont(12);
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    AddControl(hwnd(), L"STATIC", version.ProductName, label, 80, 8, 246, 14, kIdTitle, font);
    AddControl(hwnd(), L"STATIC", "バージョン " + version.FileVersion, label, 80, 32, 246, 14,
               kIdVersion, font);
    AddControl(hwnd(), L"STATIC", "作者 " + version.LegalCopyright, label, 80, 56, 246, 14,
               kIdCopyLeft, font);
    buttonOk_ = AddControl(hwnd(), L"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 127, 169, 75, 25,
                           IDOK, font);
}

void AboutBox::BtnCancelClick() { PostMessageW(hwnd(), WM_CLOSE, 0, 0); }

void AboutBox::paintIcon() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    if (icon_) DrawIconEx(dc, 8, 8, icon_, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    EndPaint(hwnd(), &ps);
}

LRESULT AboutBox::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            FormCreate();
            return 0;
        case WM_PAINT:
            paintIcon();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && buttonOk_) SetFocus(buttonOk_);
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED &&
                (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                BtnCancelClick();
            }
            return 0;
        case platform::kKeyPreviewMessage:
            // OK is both the default and the cancel button.
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
                BtnCancelClick();
                return 1;
            }
            return 0;
        case WM_CLOSE:
            if (owner_) {
                ShowWindow(hwnd(), SW_HIDE);
            } else {
                DestroyWindow(hwnd());
            }
            return 0;
        case WM_DESTROY:
            if (!owner_) PostQuitMessage(0);
            return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

}  // namespace kestrel::ui
