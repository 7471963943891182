// TRgn: a picture painted on its parent window whose outline becomes the parent's window shape.
// The outline is region data computed once from the picture (BitmapToRegionData) and kept with
// the window's resources; at run time the shape is built back from that data with
// ExtCreateRegion, and the picture is not scanned again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::ui {

class TRgn {
  public:
    // name leads the error texts ("Rgn1").
    explicit TRgn(std::string name);
    ~TRgn();
    TRgn(const TRgn&) = delete;
    TRgn& operator=(const TRgn&) = delete;

    // Assigning a picture: a copy is kept and its region data computed from it. On an error
    // the picture and the region data are dropped and the error passed on. The parent's shape
    // does not change until the region is built and applied again.
    void SetRgnBitmap(HBITMAP picture);
    // Loading the window: the picture (taken over) and its stored region data, not scanned.
    void Load(HBITMAP picture, std::vector<uint8_t> regionData);
    // End of loading: the window region is built from the stored data.
    void Loaded() { BuildWindowRegion(); }

    // Position and size in the parent's client area; with AutoSize the size stays the
    // picture's.
    void SetBounds(int left, int top, int width, int height);
    void SetAutoSize(bool autoSize);
    RECT Bounds() const { return bounds_; }

    // RegionHandle := the stored data scaled from the picture's size to the control's (1 with
    // AutoSize) and moved to the control's top left. Raises the system's error texts.
    void BuildWindowRegion();
    // Makes the parent borderless (when it is a top-level window) with no background brush,
    // and gives it RegionHandle as its window region, which it owns from then on.
    void ApplyRegion(HWND parent);
    // Deletes RegionHandle and drops RegionData.
    void FreeRegion();

    // The picture stretched over the control's rectangle; nothing when there is none.
    void Paint(HDC dc) const;

    HBITMAP RgnBitmap() const { return picture_; }
    SIZE PictureSize() const;
    const std::vector<uint8_t>& RegionData() const { return regionData_; }
    HRGN RegionHandle() const { return region_; }

  private:
    void DropPicture();

    std::string name_;
    HBITMAP picture_ = nullptr;
    std::vector<uint8_t> regionData_;
    HRGN region_ = nullptr;
    RECT bounds_{0, 0, 105, 105};
    bool autoSize_ = false;
};

}  // namespace kestrel::ui
