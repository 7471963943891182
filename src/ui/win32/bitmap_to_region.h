// Region data of a picture's outline, formed with GDI's own region functions, and window
// regions built back from stored region data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

// The RGNDATA bytes GetRegionData gives for the outline of `picture` (a DIB section or a
// device-dependent bitmap): every run of pixels that differ from the bottom-left pixel's value
// becomes a one-row rectangle, joined with CombineRgn(RGN_OR). The pixels are read as 8 bits
// per pixel (palette indices) for 1, 4 and 8-bit DIB sections and as 24 bits for every other
// format; the bitmap itself is left as it is. Errors are KestrelError with the system's texts.
std::vector<uint8_t> BitmapToRegionData(HBITMAP picture);

// Where a shaped control sits and how its picture is drawn into it.
struct RegionPlacement {
    SIZE picture;   // the picture's size in pixels
    RECT control;   // the control's rectangle in its parent's client coordinates
    bool autoSize;  // the control keeps the picture's size: the region is not scaled
};

// Shape of a picture control for its parent window: `region` (deleted first when there is one)
// becomes the stored data scaled from the picture's size to the control's and moved to the
// control's top left. `controlName` leads the error texts.
void BuildWindowRegion(HRGN& region, const std::string& controlName, std::span<const uint8_t> data,
                       const RegionPlacement& placement);

// Shape of a picture button in its own coordinates: scaled the same way, not moved.
void BuildButtonRegion(HRGN& region, const std::string& buttonName, std::span<const uint8_t> data,
                       const RegionPlacement& placement);

}  // namespace kestrel
