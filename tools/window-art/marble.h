// A light marble texture from integer noise, so every machine draws the same pixels.
#pragma once

#include <cstdint>

namespace kestrel::art {

// Colour 0xRRGGBB of the texture at a pixel.
uint32_t MarbleColour(int32_t x, int32_t y);

}  // namespace kestrel::art
