// The RGNDATA bytes GetRegionData gives for a region: a 32-byte RGNDATAHEADER of type
// RDH_RECTANGLES, then the rectangles, all little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "region_bands.h"

namespace kestrel::region {

constexpr uint32_t kRegionHeaderSize = 32;
constexpr uint32_t kRdhRectangles = 1;

struct RegionData {
    uint32_t type = kRdhRectangles;
    uint32_t rectBytes = 0;  // nRgnSize
    Rect bounds;
    std::vector<Rect> rects;
};

std::vector<uint8_t> EncodeRegionData(const BandedRegion& region);
// Reads bytes in that layout back; false when they are not.
bool DecodeRegionData(std::span<const uint8_t> bytes, RegionData& out);

}  // namespace kestrel::region
