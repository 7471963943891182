/*
 * Makes the test pictures in memory, some drawn from text, some from counted runs and some from a
 * seeded generator. EdgePictures gathers them under names that tell the case and the bit depth.
 * Apart from the uniform picture, they set ink against a background value that also fills the
 * bottom row, because the outline scan takes its transparent value from the bottom-left pixel.
 */
#include "edge_pictures.h"

#include <string_view>

namespace kestrel::region {
namespace {

constexpr uint32_t kSilver = 0xC0C0C0;

Picture FromText(const std::vector<std::string_view>& rows, uint16_t bpp, uint32_t background,
                 uint32_t ink) {
    // The first row sets the width, so there must be at least one row and all must be equally
    // long.
    const auto height = static_cast<int32_t>(rows.size());
    const auto width = static_cast<int32_t>(rows[0].size());
    Picture p = MakePicture(width, height, bpp);
    // All entries are the same colour, so only the index tells ink from background.
    if (bpp <= 8) p.palette.assign(size_t{1} << bpp, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            SetPixelValue(p, x, y, rows[y][x] == '.' ? background : ink);
        }
    }
    return p;
}

// One row of `runs` one-pixel runs at odd columns, then `trailing` background pixels.
Picture Runs(int runs, int trailing) {
    // The second row stays plain to supply the background value at the bottom left.
    Picture p = MakePicture(2 * runs + trailing, 2, 24);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < p.width; ++x) SetPixelValue(p, x, y, kSilver);
    }
    for (int i = 0; i < runs; ++i) SetPixelValue(p, 2 * i + 1, 0, 0);
    return p;
}

uint32_t Next(uint32_t& state) {
    // Relies on unsigned wraparound, so a seed gives the same sequence everywhere. The low bits of
    // such a generator repeat quickly and are dropped. Adding or reordering calls changes the
    // pictures.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

Picture RandomShapes(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t seed) {
    Picture p = MakePicture(width, height, bitsPerPixel);
    if (bitsPerPixel <= 8) {
        p.palette.assign(size_t{1} << bitsPerPixel, kSilver);  // every colour the same
    }
    const uint32_t values = bitsPerPixel == 1 ? 2 : 4;
    const uint32_t background = bitsPerPixel > 8 ? 0x010203u : 0u;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) SetPixelValue(p, x, y, background);
    }
    uint32_t state = seed;
    // Rectangles and their overlaps give bands that split, grow and join again.
    for (int i = 0; i < 40; ++i) {
        // Width and height must be at least 3, or the modulus here would be 0.
        const int32_t w = 1 + static_cast<int32_t>(Next(state) % static_cast<uint32_t>(width / 3));
        const int32_t h = 1 + static_cast<int32_t>(Next(state) % static_cast<uint32_t>(height / 3));
        const int32_t x0 = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(width));
        // Limiting shapes to height - 1 rows keeps the bottom row as background.
        const int32_t y0 = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(height - 1));
        uint32_t value = Next(state) % values;
        // Value 0 gives the background again and so cuts holes in earlier shapes; 3 gives
        // 0xBEBFC0, with no carry between bytes.
        if (bitsPerPixel > 8) value = value * 0x3F3F3Fu + background;
        for (int32_t y = y0; y < y0 + h && y < height - 1; ++y) {
            for (int32_t x = x0; x < x0 + w && x < width; ++x) SetPixelValue(p, x, y, value);
        }
    }
    // Scattered single pixels make rows with many runs.
    for (int i = 0; i < width * height / 40; ++i) {
        const auto x = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(width));
        const auto y = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(height - 1));
        SetPixelValue(p, x, y, bitsPerPixel > 8 ? 0x00FF00u : 1u);
    }
    return p;
}

std::vector<NamedPicture> EdgePictures() {
    std::vector<NamedPicture> out;
    const std::vector<std::string_view> shape = {
        "..........", "..####....", "..####.##.", ".#######..",
        ".##..##.#.", "#........#", "..........",
    };
    out.push_back({"uniform_24", FromText({"....", "...."}, 24, kSilver, kSilver)});
    out.push_back({"shape_24", FromText(shape, 24, kSilver, 0x000000)});
    out.push_back({"shape_1", FromText(shape, 1, 0, 1)});
    out.push_back({"shape_4", FromText(shape, 4, 9, 3)});
    out.push_back({"shape_8", FromText(shape, 8, 200, 7)});
    out.push_back({"shape_16", FromText(shape, 16, 0x6318, 0x6319)});
    out.push_back({"shape_32", FromText(shape, 32, 0x00C0C0C0, 0x00C0C0C1)});
    // 32 bits: a pixel that differs from the background only in its fourth byte is background.
    Picture alpha = FromText(shape, 32, 0x00C0C0C0, 0xFFC0C0C0);
    SetPixelValue(alpha, 3, 1, 0x00000000);
    out.push_back({"alpha_32", alpha});
    Picture rgb565 = FromText(shape, 16, 0x0000, 0x0020);  // one step of green in 5-6-5
    // Set after FromText, since MakePicture fills in the default masks.
    rgb565.redMask = 0xF800;
    rgb565.greenMask = 0x07E0;
    rgb565.blueMask = 0x001F;
    out.push_back({"rgb565_16", rgb565});
    // The limit is met exactly here. With 101 runs, two trailing pixels make the scan throw, while
    // one or none lets the row end before the count is tested.
    out.push_back({"runs_100", Runs(100, 6)});
    out.push_back({"runs_101_tail_2", Runs(101, 2)});
    out.push_back({"runs_101_tail_1", Runs(101, 1)});
    out.push_back({"runs_101_edge", Runs(101, 0)});
    const uint16_t formats[] = {1, 4, 8, 16, 24, 32};
    uint32_t seed = 1;
    for (uint16_t bpp : formats) {
        // A width of 61 leaves padding at the end of the rows in each format but 32 bits.
        out.push_back({"random_" + std::to_string(bpp), RandomShapes(61, 47, bpp, seed++)});
    }
    return out;
}

}  // namespace kestrel::region
