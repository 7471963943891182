#include "rgb_canvas.h"

namespace kestrel::art {

RgbCanvas::RgbCanvas(int32_t width, int32_t height, uint32_t fill)
    : picture_(region::MakePicture(width, height, 24)) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) Set(x, y, fill);
    }
}

// A 24-bit pixel's bytes are blue, green, red: the little-endian form of 0xRRGGBB.
void RgbCanvas::Set(int32_t x, int32_t y, uint32_t rgb) {
    region::SetPixelValue(picture_, x, y, rgb & 0xFFFFFF);
}

uint32_t RgbCanvas::Get(int32_t x, int32_t y) const {
    return region::PixelValue(picture_, picture_.Row(y), x);
}

}  // namespace kestrel::art
