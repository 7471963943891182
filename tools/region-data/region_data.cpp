/*
 * Turns a region into a header followed by its rectangles, and reads such bytes back into a plain
 * structure. Both directions go through small helpers that handle one 32-bit number at a time,
 * lowest byte first, whatever the machine's own byte order. The reading helpers do not check
 * bounds, so the decoder compares sizes before it uses them.
 */
#include "region_data.h"

namespace kestrel::region {
namespace {

void Put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put(std::vector<uint8_t>& out, const Rect& r) {
    // Negative coordinates survive the cast as two's complement: -1 is written as FF FF FF FF, and
    // GetRect casts it back.
    Put(out, static_cast<uint32_t>(r.left));
    Put(out, static_cast<uint32_t>(r.top));
    Put(out, static_cast<uint32_t>(r.right));
    Put(out, static_cast<uint32_t>(r.bottom));
}

uint32_t Get(std::span<const uint8_t> bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

Rect GetRect(std::span<const uint8_t> bytes, size_t at) {
    return {static_cast<int32_t>(Get(bytes, at)), static_cast<int32_t>(Get(bytes, at + 4)),
            static_cast<int32_t>(Get(bytes, at + 8)), static_cast<int32_t>(Get(bytes, at + 12))};
}

}  // namespace

std::vector<uint8_t> EncodeRegionData(const BandedRegion& region) {
    const std::vector<Rect> rects = region.Rects();
    std::vector<uint8_t> out;
    out.reserve(kRegionHeaderSize + rects.size() * 16);
    Put(out, kRegionHeaderSize);
    Put(out, kRdhRectangles);
    Put(out, static_cast<uint32_t>(rects.size()));
    Put(out, static_cast<uint32_t>(rects.size() * 16));
    Put(out, region.Bounds());
    for (const Rect& r : rects) Put(out, r);
    return out;
}

bool DecodeRegionData(std::span<const uint8_t> bytes, RegionData& out) {
    // The length test must stay first, since Get reads four bytes unchecked.
    if (bytes.size() < kRegionHeaderSize || Get(bytes, 0) != kRegionHeaderSize) return false;
    const uint32_t count = Get(bytes, 8);
    // Dividing the size avoids multiplying the count, which could wrap: 0x10000000 times 16 is 0
    // in 32 bits.
    if ((bytes.size() - kRegionHeaderSize) / 16 != count ||
        (bytes.size() - kRegionHeaderSize) % 16 != 0) {
        return false;
    }
    // The output is first touched here, so a refused input leaves it as it was.
    out.type = Get(bytes, 4);
    out.rectBytes = Get(bytes, 12);
    out.bounds = GetRect(bytes, 16);
    out.rects.clear();
    for (uint32_t i = 0; i < count; ++i)
        out.rects.push_back(GetRect(bytes, kRegionHeaderSize + 16 * i));
    return true;
}

}  // namespace kestrel::region
