/*
 * Runs the progress window from creation to exit. WM_CREATE loads the picture, makes the controls
 * and shapes the window; the first activation posts a message to itself, and handling that message
 * starts the run in form_. The run reports back through the ProgressView methods, while button
 * clicks and Escape go to form_. WM_CLOSE informs form_ and destroys the window unless the run is
 * still on the stack, and WM_DESTROY saves the position and ends the message loop.
 */
#include "ui/win32/progress_window.h"

#include <commctrl.h>

#include <vector>

#include "base/error.h"
#include "platform/shell.h"
#include "platform/win32/win32_services.h"
#include "run/host_config.h"
#include "ui/win32/controls.h"
#include "ui/win32/window_resources.h"
#include "window_art.h"

namespace kestrel::ui {

namespace {

constexpr wchar_t kClassName[] = L"TFormDLL";
constexpr int kClientWidth = 445;
constexpr int kClientHeight = 183;
constexpr WindowPosition kFirstRunPosition{309, 149};
// The run starts from here, after WM_ACTIVATE has returned.
constexpr UINT kFirstActivateMessage = WM_APP + 1;
constexpr COLORREF kNavy = RGB(0, 0, 0x80);

}  // namespace

ProgressWindow::ProgressWindow() : form_(*this) {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    RegisterWindowClass(kClassName, icon);
    // Creating the window sends WM_CREATE, which runs FormCreate. This has to stay in the
    // constructor's body, where the members that FormCreate uses are already initialised.
    create(kClassName, "番組データダウンロード中...",
           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0,
           kFirstRunPosition.left, kFirstRunPosition.top, kClientWidth, kClientHeight, nullptr);
}

void ProgressWindow::show() {
    WindowPosition at = formPlacement1_.Restore(kFirstRunPosition);
    RECT r;
    GetWindowRect(hwnd(), &r);
    // Just the top left corner is stored, so the window's present size completes the rectangle. A
    // window of 445 by 183 saved at (-2000, 100) covers -2000 to -1555; if no monitor is there, it
    // opens at (309, 149).
    RECT placed{at.left, at.top, at.left + (r.right - r.left), at.top + (r.bottom - r.top)};
    // A place on a screen that is no longer there would hide the window.
    if (!MonitorFromRect(&placed, MONITOR_DEFAULTTONULL)) at = kFirstRunPosition;
    SetWindowPos(hwnd(), nullptr, at.left, at.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
}

// The window's stored picture and shape, as loading the form gives them to Rgn1.
void ProgressWindow::loadRgn1() {
    rgn1_.SetAutoSize(true);
    rgn1_.Load(LoadPicture(IDB_PROGRESS_BACKGROUND), LoadRcData(IDR_WINDOW_REGION));
    rgn1_.SetBounds(0, 0, kClientWidth, kClientHeight);
    rgn1_.Loaded();
}

// The order matters: the picture and its region are loaded before the region is applied, and the
// controls exist before form_ starts, so whatever it writes through ProgressView finds its label,
// bar or button.
void ProgressWindow::FormCreate() {
    loadRgn1();
    createControls();
    rgn1_.ApplyRegion(hwnd());
    form_.FormCreate();
}

void ProgressWindow::addButton(RunButton b, const std::string& caption, int x, int y, int width,
                               int id, int glyph) {
    HWND h = AddControl(hwnd(), L"BUTTON", caption, WS_TABSTOP | WS_CLIPSIBLINGS | BS_OWNERDRAW, x,
                        y, width, 25, id, UiFont(12));
    // Filed under the control id because drawItem gets just that id from WM_DRAWITEM; buttons_
    // serves the lookups by RunButton.
    glyphs_[id] = std::make_unique<GlyphImage>(LoadPicture(glyph));
    buttons_[b] = h;
}

void ProgressWindow::createControls() {
    // In keyboard order, which is also the stacking order: the first lies on top.
    bar_ = AddControl(hwnd(), PROGRESS_CLASSW, "", WS_CLIPSIBLINGS, 10, 104, 425, 12,
                      kIdProgressBar, UiFont(12));
    SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar_, PBM_SETPOS, 0, 0);
    addButton(RunButton::Pause, "一時停止", 320, 138, 81, kIdButtonPause, IDB_GLYPH_PAUSE);
    addButton(RunButton::Stop, "停止", 232, 138, 81, kIdButtonStop, IDB_GLYPH_STOP);
    addButton(RunButton::Skip, "スキップ", 145, 138, 81, kIdButtonSkip, IDB_GLYPH_SKIP);
    addButton(RunButton::Play, "再開", 56, 138, 81, kIdButtonPlay, IDB_GLYPH_RESUME);
    addButton(RunButton::Home, "", 368, 48, 25, kIdButtonHome, IDB_GLYPH_HOME);
    addButton(RunButton::About, "", 392, 48, 25, kIdButtonAbout, IDB_GLYPH_ABOUT);
    // Until setButtonEnabled turns it on, Tab skips this button and onCommand ignores it.
    EnableWindow(buttons_[RunButton::Play], FALSE);

    // The labels are drawn over the picture by this window (their background is the picture).
    const DWORD label = SS_OWNERDRAW | WS_CLIPSIBLINGS;
    // The product name takes the width of its text in the font the system gives.
    title_ = AddAutoSizeLabel(hwnd(), kProductTitle, label, 16, 16, kIdTitleLabel, UiFont(16));
    statusLabel_ =
        AddControl(hwnd(), L"STATIC", "", label, 24, 48, 353, 25, kIdStatusLabel, UiFont(16));
    detailLabel_ = AddAutoSizeLabel(hwnd(), "", label, 24, 80, kIdDetailLabel, UiFont(12));
}

HWND ProgressWindow::button(RunButton b) const {
    // Looks up without inserting; a button that has not been created gives nullptr, which both
    // callers test for.
    auto it = buttons_.find(b);
    return it == buttons_.end() ? nullptr : it->second;
}

void ProgressWindow::setStatus(const std::string& text) {
    status_ = text;
    SetControlText(statusLabel_, text);
}

void ProgressWindow::setDetail(const std::string& text) {
    // Must use the font the label was created with, or the new size would not fit the text. The
    // position stays at the label's top left.
    const SIZE size = TextExtent(UiFont(12), text);
    SetWindowPos(detailLabel_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetControlText(detailLabel_, text);
}

void ProgressWindow::setProgress(int position) {
    // Keeps the number as given, whereas the bar itself holds to its range of 0 to 100.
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
    // RDW_UPDATENOW paints the window and its children before returning, so the display is current
    // even if the run does not get back to the message loop for a while.
    RedrawWindow(hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Closing happens in the message loop: the run may be unwinding inside a handler right now.
void ProgressWindow::close() {
    if (hwnd()) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void ProgressWindow::runFirstActivation() {
    // Clears the flag even when FormActivate throws. While it is set, a WM_CLOSE handled inside
    // the run must not destroy the window that the run is still using.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    form_.FormActivate();
}

void ProgressWindow::ButtonHomeClick() { platform::OpenDocument(ReadListingBaseUrl()); }

// One box for the process, shown beside the running window; the run goes on.
void ProgressWindow::ButtonAboutClick() {
    if (!about_) about_ = std::make_unique<AboutBox>(hwnd());
    about_->show();
}

void ProgressWindow::onCommand(int id) {
    HWND control = GetDlgItem(hwnd(), id);
    // Ignores ids without a child window, and clicks that arrive after their button has been
    // disabled.
    if (!control || !IsWindowEnabled(control)) return;
    switch (id) {
        case kIdButtonPlay:
            form_.PressRunButton(RunButton::Play);
            break;
        case kIdButtonPause:
            form_.PressRunButton(RunButton::Pause);
            break;
        case kIdButtonSkip:
            form_.PressRunButton(RunButton::Skip);
            break;
        case kIdButtonStop:
            form_.PressRunButton(RunButton::Stop);
            break;
        case kIdButtonHome:
            ButtonHomeClick();
            break;
        case kIdButtonAbout:
            ButtonAboutClick();
            break;
        default:
            break;
    }
}

// Returns true when the key is used up. Tab counts as used even if there is no control to move to;
// Escape leaves the answer to form_.
bool ProgressWindow::onKey(WPARAM key) {
    switch (key) {
        case VK_ESCAPE:
            return form_.CancelKeyPressed();
        case VK_TAB: {
            // A negative key state means the key is held down, so Shift+Tab goes backwards.
            const bool back = GetKeyState(VK_SHIFT) < 0;
            if (HWND next = GetNextDlgTabItem(hwnd(), GetFocus(), back ? TRUE : FALSE)) {
                SetFocus(next);
            }
            return true;
        }
        default:
            return false;
    }
}

void ProgressWindow::focusFirstButton() {
    HWND focus = GetFocus();
    // A control that already has the focus keeps it. Otherwise the first enabled tab stop gets it,
    // which is Pause in the order of creation, as the bar has no WS_TABSTOP.
    if (focus && IsChild(hwnd(), focus)) return;
    if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) SetFocus(first);
}

void ProgressWindow::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    rgn1_.Paint(dc);
    EndPaint(hwnd(), &ps);
}

// A label: the picture under it, then its text with no background of its own.
void ProgressWindow::drawLabel(const DRAWITEMSTRUCT& item) {
    const RECT r = item.rcItem;
    POINT origin{0, 0};
    // Finds the label's place in the window, which is also its place in the picture, since that
    // starts at the client area's (0, 0). The status label at (24, 48) thus copies the part of the
    // picture beginning at (24, 48), and no seam shows.
    MapWindowPoints(item.hwndItem, hwnd(), &origin, 1);
    if (HBITMAP picture = rgn1_.RgnBitmap()) {
        HDC source = CreateCompatibleDC(item.hDC);
        HGDIOBJ old = SelectObject(source, picture);
        BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, origin.x,
               origin.y, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(item.hwndItem)) + 1, L'\0');
    GetWindowTextW(item.hwndItem, text.data(), static_cast<int>(text.size()));
    HGDIOBJ oldFont = SelectObject(
        item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, item.hwndItem == title_ ? kNavy : GetSysColor(COLOR_WINDOWTEXT));
    RECT at = r;
    DrawTextW(item.hDC, text.data(), -1, &at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, oldFont);
}

void ProgressWindow::drawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlType == ODT_STATIC) {
        drawLabel(item);
        return;
    }
    auto glyph = glyphs_.find(static_cast<int>(item.CtlID));
    // A button is drawn once its glyph is stored; before that, and for an unknown id, nothing is
    // painted.
    if (item.CtlType == ODT_BUTTON && glyph != glyphs_.end()) DrawBitButton(item, *glyph->second);
}

void ProgressWindow::keepPlacement() {
    RECT r;
    // A minimised window's own rectangle is not the place the user left it at, so the normal
    // position is taken instead.
    if (IsIconic(hwnd())) {
        WINDOWPLACEMENT wp{};
        // GetWindowPlacement needs the length set beforehand.
        wp.length = sizeof wp;
        GetWindowPlacement(hwnd(), &wp);
        r = wp.rcNormalPosition;
    } else {
        GetWindowRect(hwnd(), &r);
    }
    formPlacement1_.Save({r.left, r.top});
}

LRESULT ProgressWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            FormCreate();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                // Returning 0 below bypasses the default handling, which would focus the window
                // itself, so the focus is given to a button here.
                focusFirstButton();
                if (!activationPosted_) {
                    // Not reset anywhere, so switching away and back does not start a second run.
                    activationPosted_ = true;
                    PostMessageW(hwnd(), kFirstActivateMessage, 0, 0);
                }
            }
            return 0;
        case kFirstActivateMessage:
            runFirstActivation();
            return 0;
        // A press anywhere on the picture or a label moves the window, as a title bar does.
        case WM_NCHITTEST:
            // The buttons answer their own hit tests and stay clickable. Static controls without
            // SS_NOTIFY report themselves as transparent, which is how a press on a label arrives
            // here.
            return HTCAPTION;
        case WM_PAINT:
            paint();
            return 0;
        case WM_DRAWITEM:
            drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) onCommand(LOWORD(wParam));
            return 0;
        case platform::kKeyPreviewMessage:
            // The result tells the sender whether the key was consumed.
            return onKey(wParam) ? 1 : 0;
        case WM_CLOSE:
            // Comes before the test of running_, so the form learns of the request even in the
            // middle of a run. It is called again for the later WM_CLOSE that does destroy the
            // window.
            form_.FormClose();
            // A run that is still unwinding closes the window again when it is done.
            if (!running_) DestroyWindow(hwnd());
            return 0;
        case WM_DESTROY:
            // The window handle is still valid during WM_DESTROY, so this is the last point at
            // which the position can be read.
            keepPlacement();
            PostQuitMessage(0);
            return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

}  // namespace kestrel::ui
