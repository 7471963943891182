// Small pictures drawn from text for the tests: one string per row, top first; each character
// stands for a pixel value (a palette index, or a colour's bytes as a little-endian number).
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "picture.h"

namespace kestrel::region::testing {

inline Picture Drawn(const std::vector<std::string_view>& rows, uint16_t bitsPerPixel,
                     const std::map<char, uint32_t>& values) {
    const auto height = static_cast<int32_t>(rows.size());
    const auto width = height == 0 ? 0 : static_cast<int32_t>(rows[0].size());
    Picture p = MakePicture(width, height, bitsPerPixel);
    if (bitsPerPixel <= 8) p.palette.assign(size_t{1} << bitsPerPixel, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) SetPixelValue(p, x, y, values.at(rows[y][x]));
    }
    return p;
}

}  // namespace kestrel::region::testing
