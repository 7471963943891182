// A 24-bit picture to draw on, with colours as 0xRRGGBB.
#pragma once

#include <cstdint>

#include "picture.h"

namespace kestrel::art {

class RgbCanvas {
  public:
    RgbCanvas(int32_t width, int32_t height, uint32_t fill);
    void Set(int32_t x, int32_t y, uint32_t rgb);
    uint32_t Get(int32_t x, int32_t y) const;
    const region::Picture& picture() const { return picture_; }

  private:
    region::Picture picture_;
};

}  // namespace kestrel::art
