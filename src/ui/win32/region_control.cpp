/*
 * Keeps a picture with the outline data made from it, turns that data into an HRGN and gives it to
 * a parent window as its shape. A picture comes in through SetRgnBitmap, which copies and scans
 * it, or through Load, which takes the handle and data as they are. BuildWindowRegion then reads
 * the current bounds, so position and size must be settled before it. ApplyRegion comes last
 * because it gives region_ away.
 */
#include "ui/win32/region_control.h"

#include <utility>

#include "base/error.h"
#include "ui/win32/bitmap_to_region.h"

namespace kestrel::ui {

TRgn::TRgn(std::string name) : name_(std::move(name)) {}

TRgn::~TRgn() {
    FreeRegion();
    DropPicture();
}

void TRgn::DropPicture() {
    if (picture_) DeleteObject(picture_);
    picture_ = nullptr;
}

SIZE TRgn::PictureSize() const {
    BITMAP bm{};
    if (!picture_ || !GetObjectW(picture_, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, bm.bmHeight};
}

void TRgn::SetRgnBitmap(HBITMAP picture) {
    // Passing back the handle from RgnBitmap() keeps the picture, its data and a region already
    // built.
    if (picture && picture == picture_) return;
    HBITMAP copy =
        picture ? static_cast<HBITMAP>(CopyImage(picture, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                : nullptr;
    FreeRegion();
    DropPicture();
    picture_ = copy;
    try {
        regionData_ = BitmapToRegionData(picture_);
    } catch (...) {
        regionData_.clear();
        DropPicture();
        throw;
    }
    // Runs SetBounds again with the present rectangle, so a control that follows its picture takes
    // the new size.
    SetAutoSize(autoSize_);
}

void TRgn::Load(HBITMAP picture, std::vector<uint8_t> regionData) {
    FreeRegion();
    DropPicture();
    picture_ = picture;
    regionData_ = std::move(regionData);
    SetAutoSize(autoSize_);
}

void TRgn::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    SetBounds(bounds_.left, bounds_.top, bounds_.right - bounds_.left,
              bounds_.bottom - bounds_.top);
}

void TRgn::SetBounds(int left, int top, int width, int height) {
    const SIZE picture = PictureSize();
    // Without a usable picture the given size stands. With autosize on, a 200 x 80 picture turns
    // the initial 105 x 105 rectangle into {0, 0, 200, 80}; switching autosize off later keeps 200
    // x 80.
    if (autoSize_ && picture.cx >= 1 && picture.cy >= 1) {
        width = picture.cx;
        height = picture.cy;
    }
    bounds_ = {left, top, left + width, top + height};
}

void TRgn::BuildWindowRegion() {
    kestrel::BuildWindowRegion(region_, name_, regionData_, {PictureSize(), bounds_, autoSize_});
}

void TRgn::ApplyRegion(HWND parent) {
    if (!parent || !IsWindow(parent)) throw KestrelError("Parentが設定されていません");
    if (!(GetWindowLongPtrW(parent, GWL_STYLE) & WS_CHILD)) {
        // No border and no title bar: the window is its client area, which keeps its size.
        RECT client;
        // Taken before the frame goes, since afterwards the client area would spread over the old
        // borders.
        GetClientRect(parent, &client);
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
        style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME);
        SetWindowLongPtrW(parent, GWL_STYLE, style | WS_POPUP);
        LONG_PTR exStyle = GetWindowLongPtrW(parent, GWL_EXSTYLE);
        exStyle &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE |
                                          WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
        SetWindowLongPtrW(parent, GWL_EXSTYLE, exStyle);
        RECT frame{0, 0, client.right, client.bottom};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(style | WS_POPUP), FALSE,
                           static_cast<DWORD>(exStyle));
        SetWindowPos(parent, nullptr, origin.x + frame.left, origin.y + frame.top,
                     frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // A clear background: the picture paints the whole surface.
        SetClassLongPtrW(parent, GCLP_HBRBACKGROUND, 0);
    }
    // The window takes region_ over only on success; after a failure it stays here for FreeRegion
    // to delete. A null region removes the shape, so a second call needs a new build first.
    if (!SetWindowRgn(parent, region_, FALSE))
        throw KestrelError("ウィンドウの形を設定できません (SetWindowRgn)");
    region_ = nullptr;  // the window's now
}

void TRgn::FreeRegion() {
    if (region_) DeleteObject(region_);
    region_ = nullptr;
    regionData_.clear();
}

void TRgn::Paint(HDC dc) const {
    const SIZE picture = PictureSize();
    if (picture.cx < 1 || picture.cy < 1) return;
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    HGDIOBJ old = SelectObject(source, picture_);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, bounds_.left, bounds_.top, bounds_.right - bounds_.left,
               bounds_.bottom - bounds_.top, source, 0, 0, picture.cx, picture.cy, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, which would defeat a later DropPicture.
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace kestrel::ui
