// A device-independent picture as a BMP file holds it, with rows kept top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::region {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;      // 1, 4, 8, 16, 24 or 32
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries, up to 8 bits per pixel
    uint32_t redMask = 0;           // channel masks of 16 and 32 bits per pixel
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    std::vector<uint8_t> bits;  // Stride() bytes per row, row 0 at the top

    // No pixels at all, as a picture that was never given any.
    bool Empty() const { return width == 0 && height == 0; }
    size_t Stride() const { return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4; }
    uint8_t* Row(int32_t y) { return bits.data() + Stride() * static_cast<size_t>(y); }
    const uint8_t* Row(int32_t y) const { return bits.data() + Stride() * static_cast<size_t>(y); }
};

// A zero-filled picture; 16 and 32 bits per pixel get the masks BMP files imply by default
// (5-5-5 and 8-8-8).
Picture MakePicture(int32_t width, int32_t height, uint16_t bitsPerPixel);

// Index or colour of the pixel at x in a row: the palette index up to 8 bits per pixel,
// otherwise the pixel's bytes as a little-endian number.
uint32_t PixelValue(const Picture& picture, const uint8_t* row, int32_t x);
void SetPixelValue(Picture& picture, int32_t x, int32_t y, uint32_t value);

}  // namespace kestrel::region
