#include "marble.h"

#include <algorithm>
#include <cstdlib>

namespace kestrel::art {
namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smoothly interpolated lattice noise, 0 to 255, with lattice cells `cell` pixels wide.
int32_t ValueNoise(int32_t x, int32_t y, int32_t cell, uint32_t seed) {
    const int32_t cx = x / cell;
    const int32_t cy = y / cell;
    // Fractions in 1/256 with a smoothstep ease, so cell borders do not show.
    auto ease = [cell](int32_t f) {
        const int32_t t = f * 256 / cell;
        return t * t * (768 - 2 * t) / 65536;
    };
    const int32_t tx = ease(x % cell);
    const int32_t ty = ease(y % cell);
    auto at = [&](int32_t ix, int32_t iy) {
        return static_cast<int32_t>(Hash(ix, iy, seed) & 255);
    };
    const int32_t top = at(cx, cy) * (256 - tx) + at(cx + 1, cy) * tx;
    const int32_t bottom = at(cx, cy + 1) * (256 - tx) + at(cx + 1, cy + 1) * tx;
    return (top * (256 - ty) + bottom * ty) / 65536;
}

int32_t Turbulence(int32_t x, int32_t y) {
    return ValueNoise(x, y, 64, 1) + ValueNoise(x, y, 32, 2) / 2 + ValueNoise(x, y, 16, 3) / 4 +
           ValueNoise(x, y, 8, 4) / 8;
}

}  // namespace

uint32_t MarbleColour(int32_t x, int32_t y) {
    // Veins follow a slanting wave bent by the turbulence; they are darkest at its crests and
    // fade into soft halos.
    const int32_t phase = (x * 2 + y * 3 + Turbulence(x, y) * 2) % 300;
    const int32_t fromCrest = std::abs(phase - 150);
    const int32_t halo = std::max(0, 40 - fromCrest);
    const int32_t vein = halo * halo / 64 + (fromCrest < 3 ? 8 : 0);  // 0 to 33
    const int32_t cloud = ValueNoise(x, y, 48, 5) / 20;               // 0 to 12, broad patches
    const int32_t grain = static_cast<int32_t>(Hash(x, y, 6) & 3);
    auto channel = [&](int32_t base, int32_t veinWeight) {
        return std::clamp(base - vein * veinWeight / 8 - cloud + grain, 0, 255);
    };
    const int32_t r = channel(0xF6, 8);
    const int32_t g = channel(0xF4, 7);
    const int32_t b = channel(0xF0, 5);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace kestrel::art
