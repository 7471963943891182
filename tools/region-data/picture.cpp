/*
 * Makes zero-filled pictures and packs or unpacks single pixels in their rows. Both accessors use
 * the same layout, so a value written at some depth reads back unchanged, cut to that depth.
 * Neither checks coordinates, so the caller keeps x and y inside a picture whose buffer is already
 * sized.
 */
#include "picture.h"

namespace kestrel::region {

Picture MakePicture(int32_t width, int32_t height, uint16_t bitsPerPixel) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 16) {
        p.redMask = 0x7C00;
        p.greenMask = 0x03E0;
        p.blueMask = 0x001F;
    } else if (bitsPerPixel == 32) {
        p.redMask = 0xFF0000;
        p.greenMask = 0x00FF00;
        p.blueMask = 0x0000FF;
    }
    // Stride() works from the width and depth set above, so this has to come after them. Three
    // pixels at 24 bits are 72 bits, rounded up to a 12-byte row.
    p.bits.assign(p.Stride() * static_cast<size_t>(height), 0);
    return p;
}

uint32_t PixelValue(const Picture& picture, const uint8_t* row, int32_t x) {
    const auto ux = static_cast<size_t>(x);
    switch (picture.bitsPerPixel) {
        case 1:
            // The leftmost pixel is the byte's top bit: x = 10 takes byte 1 shifted right by 5.
            return (row[ux / 8] >> (7 - ux % 8)) & 1u;
        case 4:
            return (row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0x0Fu;
        case 8:
            return row[ux];
        case 16:
            return row[ux * 2] | row[ux * 2 + 1] << 8;
        case 24:
            return row[ux * 3] | row[ux * 3 + 1] << 8 | row[ux * 3 + 2] << 16;
        case 32:
            return row[ux * 4] | row[ux * 4 + 1] << 8 | row[ux * 4 + 2] << 16 |
                   static_cast<uint32_t>(row[ux * 4 + 3]) << 24;
        default:
            return 0;
    }
}

void SetPixelValue(Picture& picture, int32_t x, int32_t y, uint32_t value) {
    uint8_t* row = picture.Row(y);
    const auto ux = static_cast<size_t>(x);
    switch (picture.bitsPerPixel) {
        case 1: {
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (ux % 8));
            row[ux / 8] =
                static_cast<uint8_t>((value & 1u) ? row[ux / 8] | bit : row[ux / 8] & ~bit);
            break;
        }
        case 4: {
            const unsigned shift = ux % 2 == 0 ? 4 : 0;
            row[ux / 2] =
                static_cast<uint8_t>((row[ux / 2] & ~(0x0Fu << shift)) | (value & 0x0Fu) << shift);
            break;
        }
        default:
            for (size_t i = 0; i < picture.bitsPerPixel / 8u; ++i) {
                // Lowest byte first, as PixelValue reads it: 0x1234 at 16 bits is stored as 34 12.
                row[ux * (picture.bitsPerPixel / 8u) + i] = static_cast<uint8_t>(value >> (8 * i));
            }
            break;
    }
}

}  // namespace kestrel::region
