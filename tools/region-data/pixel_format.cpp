/*
 * Rebuilds a picture pixel by pixel at 8 or 24 bits and puts the result in place of the original.
 * Indices pass through unchanged, while masked pixels are taken apart and reassembled as three
 * full bytes.
 */
#include "pixel_format.h"

#include <bit>

namespace kestrel::region {
namespace {

// One channel of a masked pixel, widened to 8 bits by repeating its top bits, as GDI does.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    uint32_t v = (pixel & mask) >> std::countr_zero(mask);
    const int width = std::popcount(mask);
    if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
    uint32_t wide = 0;
    int bits = 0;
    // Repeats the value until at least 8 bits are filled, then drops the excess: the 5-bit value
    // 0x16 becomes 0x2D6 in 10 bits, and shifting right by 2 gives 0xB5.
    for (; bits < 8; bits += width) wide = wide << width | v;
    return static_cast<uint8_t>(wide >> (bits - 8));
}

Picture Converted(const Picture& from, uint16_t bitsPerPixel) {
    Picture to = MakePicture(from.width, from.height, bitsPerPixel);
    if (bitsPerPixel == 8) to.palette = from.palette;
    for (int32_t y = 0; y < from.height; ++y) {
        const uint8_t* row = from.Row(y);
        for (int32_t x = 0; x < from.width; ++x) {
            uint32_t v = PixelValue(from, row, x);
            if (bitsPerPixel == 24) {
                // Blue goes lowest because 24-bit pixels store it first; bits outside the three
                // masks are lost here.
                v = Channel(v, from.blueMask) | Channel(v, from.greenMask) << 8 |
                    Channel(v, from.redMask) << 16;
            }
            SetPixelValue(to, x, y, v);
        }
    }
    return to;
}

}  // namespace

void NormalisePixelFormat(Picture& picture) {
    switch (picture.bitsPerPixel) {
        case 8:
        case 24:
            return;
        case 1:
        case 4:
            picture = Converted(picture, 8);
            return;
        default:
            picture = Converted(picture, 24);
            return;
    }
}

}  // namespace kestrel::region
