// Brings a picture to one of the two formats the outline scan reads.
#pragma once

#include "picture.h"

namespace kestrel::region {

// 1 and 4 bits per pixel become 8 (same palette, same indices); 8 and 24 stay; every other
// format becomes 24, each channel widened to 8 bits.
void NormalisePixelFormat(Picture& picture);

}  // namespace kestrel::region
