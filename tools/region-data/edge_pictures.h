// Pictures that reach the corners of the outline scan: every pixel format, palettes with
// repeated colours, busy rows at the run limit, and random shapes that make many bands. The
// Wine test feeds them to GDI and to BitmapToRegionData and compares the bytes.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace kestrel::region {

struct NamedPicture {
    std::string name;
    Picture picture;
};

std::vector<NamedPicture> EdgePictures();

// Overlapping rectangles of a few pixel values and scattered single pixels on the background
// value of the bottom row; the same seed always gives the same picture.
Picture RandomShapes(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t seed);

}  // namespace kestrel::region
