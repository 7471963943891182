#include "ui/win32/progress_window.h"

#include <commctrl.h>

#include "app/host_config.h"
#include "platform/shell.h"
#include "platform/win32/win32_services.h"
#include "ui/win32/controls.h"

namespace kestrel::ui {

namespace {

constexpr wchar_t kClassName[] = L"TFormDLL";
constexpr int kClientWidth = 445;
constexpr int kClientHeight = 183;
// The run starts from here, after WM_ACTIVATE has returned.
constexpr UINT kFirstActivateMessage = WM_APP + 1;
constexpr COLORREF kNavy = RGB(0, 0, 0x80);

}  // namespace

ProgressWindow::ProgressWindow() : form_(*this) {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    RegisterWindowClass(kClassName, icon);
    create(kClassName, "番組データダウンロード中...",
           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0, 309, 149,
           kClientWidth, kClientHeight, nullptr);
}

void ProgressWindow::show() {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
}

void ProgressWindow::createControls() {
    HFONT font12 = UiFont(12), font16 = UiFont(16);
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    title_ =
        AddControl(hwnd(), L"STATIC", kProductTitle, label, 16, 16, 129, 16, kIdTitleLabel, font16);
    statusLabel_ =
        AddControl(hwnd(), L"STATIC", "", label, 24, 48, 353, 25, kIdStatusLabel, font16);
    detailLabel_ =
        AddControl(hwnd(), L"STATIC", "", label, 24, 80, 400, 14, kIdDetailLabel, font12);
    bar_ = AddControl(hwnd(), PROGRESS_CLASSW, "", 0, 10, 104, 425, 12, kIdProgressBar, font12);
    SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar_, PBM_SETPOS, 0, 0);

    // Created in keyboard order.
    const DWORD push = WS_TABSTOP | BS_PUSHBUTTON;
    buttons_[RunButton::Pause] =
        AddControl(hwnd(), L"BUTTON", "一時停止", push, 320, 138, 81, 25, kIdButtonPause, font12);
    buttons_[RunButton::Stop] =
        AddControl(hwnd(), L"BUTTON", "停止", push, 232, 138, 81, 25, kIdButtonStop, font12);
    buttons_[RunButton::Skip] =
        AddControl(hwnd(), L"BUTTON", "スキップ", push, 145, 138, 81, 25, kIdButtonSkip, font12);
    buttons_[RunButton::Play] =
        AddControl(hwnd(), L"BUTTON", "再開", push, 56, 138, 81, 25, kIdButtonPlay, font12);
    buttons_[RunButton::Home] =
        AddControl(hwnd(), L"BUTTON", "", push, 368, 48, 25, 25, kIdButtonHome, font12);
    buttons_[RunButton::About] =
        AddControl(hwnd(), L"BUTTON", "", push, 392, 48, 25, 25, kIdButtonAbout, font12);
    EnableWindow(buttons_[RunButton::Play], FALSE);
}

HWND ProgressWindow::button(RunButton b) const {
    auto it = buttons_.find(b);
    return it == buttons_.end() ? nullptr : it->second;
}

void ProgressWindow::setStatus(const std::string& text) {
    status_ = text;
    SetControlText(statusLabel_, text);
}

void ProgressWindow::setDetail(const std::string& text) { SetControlText(detailLabel_, text); }

void ProgressWindow::setProgress(int position) {
    progress_ = position;
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ProgressWindow::setButtonEnabled(RunButton b, bool enabled) {
    if (HWND h = button(b)) EnableWindow(h, enabled ? TRUE : FALSE);
}

bool ProgressWindow::buttonEnabled(RunButton b) const {
    HWND h = button(b);
    return h && IsWindowEnabled(h);
}

void ProgressWindow::repaint() {
    RedrawWindow(hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Closing happens in the message loop: the run may be unwinding inside a handler right now.
void ProgressWindow::close() {
    if (hwnd()) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void ProgressWindow::runFirstActivation() {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    form_.FormActivate();
}

void ProgressWindow::ButtonHomeClick() { platform::OpenDocument(ReadListingBaseUrl()); }

void ProgressWindow::ButtonAboutClick() {
    if (!about_) about_ = std::make_unique<AboutBox>(hwnd());
    about_->show();
}

void ProgressWindow::onCommand(int id) {
    switch (id) {
        case kIdButtonHome:
            ButtonHomeClick();
            break;
        case kIdButtonAbout:
            ButtonAboutClick();
            break;
        default:
            break;  // the run buttons act once the run controls are in
    }
}

// Escape presses the first enabled cancel button in keyboard order: Stop, then Skip.
bool ProgressWindow::onKey(WPARAM key) {
    if (key != VK_ESCAPE) return false;
    for (RunButton b : {RunButton::Stop, RunButton::Skip}) {
        if (buttonEnabled(b)) {
            onCommand(GetDlgCtrlID(button(b)));
            return true;
        }
    }
    return false;
}

LRESULT ProgressWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            createControls();
            form_.FormCreate();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !activationPosted_) {
                activationPosted_ = true;
                PostMessageW(hwnd(), kFirstActivateMessage, 0, 0);
            }
            break;
        case kFirstActivateMessage:
            runFirstActivation();
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) onCommand(LOWORD(wParam));
            return 0;
        case platform::kKeyPreviewMessage:
            return onKey(wParam) ? 1 : 0;
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == title_) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, kNavy);
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        case WM_CLOSE:
            form_.FormClose();
            // A run that is still unwinding closes the window again when it is done.
            if (!running_) DestroyWindow(hwnd());
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

}  // namespace kestrel::ui
