// Child controls and the fonts of the program's windows.
#pragma once

#include <windows.h>

#include <string>

namespace kestrel::ui {

// "ＭＳ Ｐゴシック" with the Shift_JIS character set, `pixels` high; made once, kept for the
// process.
HFONT UiFont(int pixels);

// A child control at client position x, y with its text (Shift_JIS) and font. Raises KestrelError.
HWND AddControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, int x,
                int y, int width, int height, int id, HFONT font);

void SetControlText(HWND control, const std::string& text);

}  // namespace kestrel::ui
