/*
 * Creates the About window and handles its messages. During creation WM_CREATE leads to
 * FormCreate, which prepares the enlarged icon, reads the version texts and adds the labels,
 * links, button and hints. From then on onMessage directs everything: the OK button, Escape and
 * Enter post WM_CLOSE, and the links open their pages. owner_ decides what closing means: with an
 * owner the window is hidden and keeps its controls, without one it is destroyed and the message
 * loop is told to quit.
 */
#include "ui/win32/about_box.h"

#include <commctrl.h>

#include <string>

#include "platform/services.h"
#include "platform/shell.h"
#include "platform/version_info.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"
#include "ui/win32/about_links.h"
#include "ui/win32/controls.h"

namespace kestrel::ui {

namespace {

constexpr wchar_t kAboutClassName[] = L"TAboutForm";
constexpr int kAboutWidth = 334;
constexpr int kAboutHeight = 204;
constexpr int kIconSize = 32;
constexpr int kImageSize = 64;
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);

// Centre of the owner, or of the screen for the main window.
POINT CentredOn(HWND hwnd, HWND owner) {
    RECT box, area;
    GetWindowRect(hwnd, &box);
    if (owner) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    // Half the spare room on each side: a box 334 wide in an area from 0 to 1920 gets x = (1920 -
    // 334) / 2 = 793.
    return {area.left + ((area.right - area.left) - (box.right - box.left)) / 2,
            area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2};
}

}  // namespace

AboutBox::AboutBox(HWND owner) : owner_(owner) {
    RegisterWindowClass(kAboutClassName, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"));
    // Windows sends WM_CREATE while the window is being made, so FormCreate runs within this call;
    // owner_ and the null handles are set by then. The position 286, 96 is provisional, as show
    // centres the hidden box.
    create(kAboutClassName, "バージョン情報", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
           WS_EX_DLGMODALFRAME, 286, 96, kAboutWidth, kAboutHeight, owner);
}

AboutBox::~AboutBox() {
    // Null when the icon could not be loaded.
    if (imageMain_) DeleteObject(imageMain_);
}

void AboutBox::show() {
    // A box already on show stays where the user moved it. A hidden one is centred afresh, since
    // its owner may have moved meanwhile.
    if (!IsWindowVisible(hwnd())) {
        POINT at = CentredOn(hwnd(), owner_);
        SetWindowPos(hwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

// The icon drawn at its own size into a hidden 32 x 32 picture, then stretched to 64 x 64.
void AboutBox::makeImageMain() {
    // Loaded without LR_SHARED, so the icon belongs to this method and is destroyed at its end.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               kIconSize, kIconSize, LR_DEFAULTCOLOR));
    // imageMain_ stays null and paint leaves the picture out.
    if (!icon) return;
    HDC screen = GetDC(nullptr);
    HDC sub = CreateCompatibleDC(screen);
    HDC main = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colours.
    HBITMAP imageSub = CreateCompatibleBitmap(screen, kIconSize, kIconSize);
    imageMain_ = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
    HGDIOBJ oldSub = SelectObject(sub, imageSub);
    HGDIOBJ oldMain = SelectObject(main, imageMain_);
    RECT all{0, 0, kIconSize, kIconSize};
    // A new bitmap's content is undefined, and this colour shows through the icon's transparent
    // parts.
    FillRect(sub, &all, GetSysColorBrush(COLOR_BTNFACE));
    DrawIconEx(sub, 0, 0, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    // No blending: at 32 to 64 each pixel becomes a 2 x 2 block.
    SetStretchBltMode(main, COLORONCOLOR);
    StretchBlt(main, 0, 0, kImageSize, kImageSize, sub, 0, 0, kIconSize, kIconSize, SRCCOPY);
    // The old bitmaps go back first, because a bitmap cannot be deleted while selected into a DC,
    // and paint must be able to select imageMain_ into another.
    SelectObject(main, oldMain);
    SelectObject(sub, oldSub);
    DeleteObject(imageSub);
    DeleteDC(main);
    DeleteDC(sub);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
}

void AboutBox::addHints() {
    hints_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(),
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    // The links work without their hints.
    if (!hints_) return;
    std::wstring hint = platform::ToWide("ホームページを開く");
    for (HWND link : {label3_, label4_}) {
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId a window handle; TTF_SUBCLASS lets the tooltip watch the link's
        // mouse messages itself, so onMessage need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd();
        tool.uId = reinterpret_cast<UINT_PTR>(link);
        tool.lpszText = hint.data();
        SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void AboutBox::FormCreate() {
    makeImageMain();
    platform::TVersion version;
    platform::ReadVersionInfo(platform::Proc().programFileName(), version);
    HFONT font = UiFont(12);
    HFONT link = UiFont(12, true);
    // SS_NOPREFIX shows an '&' in a version text as it is, instead of underlining the next letter.
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    AddAutoSizeLabel(hwnd(), version.ProductName, label, 80, 8, kIdAboutTitle, font);
    AddAutoSizeLabel(hwnd(), "バージョン " + version.FileVersion, label, 80, 32, kIdAboutVersion,
                     font);
    AddAutoSizeLabel(hwnd(), "作者 " + version.LegalCopyright, label, 80, 56, kIdAboutCopyLeft,
                     font);
    AddControl(hwnd(), L"STATIC", "最新バージョンはこのホームページからダウンロードできます。",
               label, 8, 76, 316, 12, kIdAboutLabel2, font);
    // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse through to its
    // parent, so click, hand cursor and hint would all be lost.
    label3_ =
        AddAutoSizeLabel(hwnd(), kHomePageUrl, label | SS_NOTIFY, 32, 96, kIdAboutLabel3, link);
    AddControl(hwnd(), L"STATIC", "要望、感想、質問、バグなどは、こちらのBBSまでご連絡ください",
               label, 8, 120, 321, 12, kIdAboutLabel1, font);
    label4_ = AddAutoSizeLabel(hwnd(), kSupportBoardUrl, label | SS_NOTIFY, 32, 144, kIdAboutLabel4,
                               link);
    buttonOk_ = AddControl(hwnd(), L"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 127, 169, 75, 25,
                           kIdAboutOk, font);
    // Needs both link handles, so it comes after the labels.
    addHints();
}

void AboutBox::Label3Click() { platform::OpenDocument(kHomePageUrl); }

void AboutBox::Label4Click() { platform::OpenDocument(kSupportBoardUrl); }

// Posted, not sent, so that the click or key is finished with before the window is hidden or
// destroyed.
void AboutBox::BtnCancelClick() { PostMessageW(hwnd(), WM_CLOSE, 0, 0); }

void AboutBox::paint() {
    PAINTSTRUCT ps;
    // Called even without a picture: it validates the window, and otherwise WM_PAINT would keep
    // coming.
    HDC dc = BeginPaint(hwnd(), &ps);
    if (imageMain_) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, imageMain_);
        BitBlt(dc, 8, 8, kImageSize, kImageSize, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    EndPaint(hwnd(), &ps);
}

LRESULT AboutBox::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            FormCreate();
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_ACTIVATE:
            // The default handling would give the focus to the window itself. buttonOk_ is null
            // until FormCreate has made it.
            if (LOWORD(wParam) != WA_INACTIVE && buttonOk_) SetFocus(buttonOk_);
            return 0;
        case WM_COMMAND:
            // Both codes are 0, so the control's id below tells button from link.
            if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == STN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case IDOK:
                    case IDCANCEL:
                        BtnCancelClick();
                        break;
                    case kIdAboutLabel3:
                        Label3Click();
                        break;
                    case kIdAboutLabel4:
                        Label4Click();
                        break;
                }
            }
            return 0;
        case WM_CTLCOLORSTATIC:
            // Other labels fall through to the default colours.
            if (isLink(reinterpret_cast<HWND>(lParam))) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, kLinkBlue);
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                // Windows fills the label's background with the returned brush. It is a system
                // brush, so nobody has to delete it.
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        case WM_SETCURSOR:
            if (isLink(reinterpret_cast<HWND>(wParam))) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                // TRUE ends the handling here; the default would set the cursor again.
                return TRUE;
            }
            break;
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
            // With an owner, the loop also serves the progress window and must go on.
            if (!owner_) PostQuitMessage(0);
            return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

}  // namespace kestrel::ui
