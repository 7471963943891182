/*
 * Splits a bitmap into a picture and a one-bit mask, and paints owner-drawn push buttons with
 * them. The GlyphImage constructor prepares both bitmaps once, so that Draw needs just raster
 * operations for each paint. DrawBitButton works from the DRAWITEMSTRUCT: frame first, then glyph
 * and caption centred as one block, then the focus rectangle on top.
 */
#include "ui/win32/bit_button.h"

#include <string>
#include <vector>

namespace kestrel::ui {

namespace {

constexpr int kSpacing = 4;  // between glyph and caption
// Where the source is black the brush, elsewhere the destination.
constexpr DWORD kBrushWhereSourceBlack = 0x00B8074A;
// The destination, and not the source: 2229030.
constexpr DWORD kDestinationAndNotSource = 0x00220326;

std::wstring TextOf(HWND hwnd) {
    // One element more than the reported length, for the terminating null; the result ends at the
    // first null, so a shorter actual text leaves no padding behind.
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    return text.data();
}

}  // namespace

GlyphImage::GlyphImage(HBITMAP picture) {
    BITMAP bm{};
    if (!picture || !GetObjectW(picture, sizeof bm, &bm) || bm.bmWidth < 1 || bm.bmHeight < 1) {
        // The picture is owned from the call on, so it is deleted on this path too; image_ stays
        // null and the size 0 by 0, which is what Empty and Draw go by.
        if (picture) DeleteObject(picture);
        return;
    }
    size_ = {bm.bmWidth, bm.bmHeight};
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    image_ = CreateCompatibleBitmap(screen, size_.cx, size_.cy);
    mask_ = CreateBitmap(size_.cx, size_.cy, 1, 1, nullptr);
    HGDIOBJ oldSource = SelectObject(source, picture);
    // Colour to one bit: pixels of the background colour become white.
    HGDIOBJ oldTarget = SelectObject(target, mask_);
    SetBkColor(source, GetPixel(source, 0, size_.cy - 1));
    BitBlt(target, 0, 0, size_.cx, size_.cy, source, 0, 0, SRCCOPY);
    // Selecting image_ also releases mask_ from this DC; a bitmap can be in one DC at a time, and
    // mask_ goes into the source DC next.
    SelectObject(target, image_);
    BitBlt(target, 0, 0, size_.cx, size_.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, mask_);
    SetTextColor(target, RGB(0, 0, 0));
    SetBkColor(target, RGB(255, 255, 255));
    // Mask white clears the background to black and mask black keeps the picture's pixel. Draw's
    // SRCPAINT step depends on that black background.
    BitBlt(target, 0, 0, size_.cx, size_.cy, source, 0, 0, kDestinationAndNotSource);
    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteDC(target);
    DeleteDC(source);
    ReleaseDC(nullptr, screen);
    DeleteObject(picture);
}

GlyphImage::~GlyphImage() {
    if (image_) DeleteObject(image_);
    if (mask_) DeleteObject(mask_);
}

void GlyphImage::Draw(HDC dc, int x, int y, bool enabled) const {
    if (!image_) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, mask_);
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    if (enabled) {
        // The mask keeps the destination where it is white and blackens the glyph's shape; OR-ing
        // the picture then adds nothing outside the shape and the plain colour inside it.
        BitBlt(dc, x, y, size_.cx, size_.cy, source, 0, 0, SRCAND);
        SelectObject(source, image_);
        BitBlt(dc, x, y, size_.cx, size_.cy, source, 0, 0, SRCPAINT);
    } else {
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_3DHILIGHT));
        // The highlight goes one pixel down and right first, so the shadow copy drawn over it
        // leaves just a lit edge.
        BitBlt(dc, x + 1, y + 1, size_.cx, size_.cy, source, 0, 0, kBrushWhereSourceBlack);
        SelectObject(dc, GetSysColorBrush(COLOR_3DSHADOW));
        BitBlt(dc, x, y, size_.cx, size_.cy, source, 0, 0, kBrushWhereSourceBlack);
        SelectObject(dc, oldBrush);
    }
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
    SelectObject(source, old);
    DeleteDC(source);
}

void DrawBitButton(const DRAWITEMSTRUCT& item, const GlyphImage& glyph) {
    HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    const std::wstring text = TextOf(item.hwndItem);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SIZE textSize{0, 0};
    if (!text.empty()) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
    }
    const SIZE g = glyph.Size();
    const int gap = !glyph.Empty() && !text.empty() ? kSpacing : 0;
    const int width = g.cx + gap + textSize.cx;
    const int shift = pushed ? 1 : 0;
    // With a 16-pixel glyph, a 40-pixel caption and the gap of 4, the block is 60 wide; in an
    // 81-pixel button it starts 10 from the left, or 11 while pushed.
    int x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - width) / 2 + shift;
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
    glyph.Draw(dc, x, middle - g.cy / 2, enabled);
    x += g.cx + gap;

    if (!text.empty()) {
        SetBkMode(dc, TRANSPARENT);
        // The bottom adds the full height to the top, so an odd height loses no row: 13 gives
        // middle - 6 to middle + 7.
        RECT at{x, middle - textSize.cy / 2, x + textSize.cx,
                middle - textSize.cy / 2 + textSize.cy};
        const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;
        if (enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, text.c_str(), -1, &at, format);
        } else {
            RECT lit = at;
            OffsetRect(&lit, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextW(dc, text.c_str(), -1, &lit, format);
            SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
            DrawTextW(dc, text.c_str(), -1, &at, format);
        }
    }
    SelectObject(dc, oldFont);

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace kestrel::ui
