/*
 * Creates child controls from Shift_JIS text and supplies their fonts and text sizes. Text is
 * converted to UTF-16 before it reaches Windows, and TextExtent measures that same converted text,
 * so an auto-size label fits what it shows.
 */
#include "ui/win32/controls.h"

#include <map>
#include <utility>

#include "base/error.h"
#include "platform/win32/win32_text.h"

namespace kestrel::ui {

HFONT UiFont(int pixels, bool underline) {
    static std::map<std::pair<int, bool>, HFONT> fonts;
    // Creates a null entry for a new size and underline pair. If CreateFontW fails the entry stays
    // null, so the next call tries again. Callers must not delete a returned font, as later calls
    // hand out the same handle.
    HFONT& font = fonts[{pixels, underline}];
    if (!font) {
        font =
            CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                        SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, platform::ToWide("ＭＳ Ｐゴシック").c_str());
    }
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND AddControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, int x,
                int y, int width, int height, int id, HFONT font) {
    HWND control = CreateWindowExW(0, className, platform::ToWide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control) throw KestrelError("ボタンを作成できません (CreateWindowExW)");
    // The control uses the font without owning it, so the font must stay alive as long as the
    // control does.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

SIZE TextExtent(HFONT font, const std::string& text) {
    const std::wstring wide = platform::ToWide(text);
    SIZE size{0, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // An empty text still gets the height of a line, with width 0.
    if (wide.empty()) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        size.cy = tm.tmHeight;
    } else {
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

HWND AddAutoSizeLabel(HWND parent, const std::string& text, DWORD style, int x, int y, int id,
                      HFONT font) {
    const SIZE size = TextExtent(font, text);
    return AddControl(parent, L"STATIC", text, style, x, y, size.cx, size.cy, id, font);
}

void SetControlText(HWND control, const std::string& text) {
    SetWindowTextW(control, platform::ToWide(text).c_str());
}

}  // namespace kestrel::ui
