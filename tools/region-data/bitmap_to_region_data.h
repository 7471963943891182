// The outline of a picture as region data, formed as the window's picture is turned into its
// shape: every run of pixels that differ from the bottom-left pixel's value becomes a one-row
// rectangle, and the rectangles are joined as GDI joins them.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace kestrel::region {

// Rows may hold at most this many runs that are followed by more pixels.
constexpr int kMaxRunsPerRow = 100;

// Normalises `picture`'s pixel format in place first (see NormalisePixelFormat). Errors are
// KestrelError with the system's texts: no picture or an empty one, a width or height of 0,
// a row of more than kMaxRunsPerRow runs, no memory.
std::vector<uint8_t> BitmapToRegionData(Picture* picture);

}  // namespace kestrel::region
