// Child controls and the fonts of the program's windows.
#pragma once

#include <windows.h>

#include <string>

namespace kestrel::ui {

// "ＭＳ Ｐゴシック" with the Shift_JIS character set, `pixels` high; made once, kept for the
// process.
HFONT UiFont(int pixels, bool underline = false);

// A child control at client position x, y with its text (Shift_JIS) and font. Raises KestrelError.
HWND AddControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, int x,
                int y, int width, int height, int id, HFONT font);

// A label as wide and high as its text in its font.
HWND AddAutoSizeLabel(HWND parent, const std::string& text, DWORD style, int x, int y, int id,
                      HFONT font);

void SetControlText(HWND control, const std::string& text);
// The size the text takes in the font.
SIZE TextExtent(HFONT font, const std::string& text);

}  // namespace kestrel::ui
