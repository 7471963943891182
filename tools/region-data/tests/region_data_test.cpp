/*
 * Pins the stored layout byte for byte, then checks that decoding returns what was encoded and
 * refuses damaged input. The expected bytes are written out by hand, so a mistake shared by
 * encoder and decoder cannot hide.
 */
#include "region_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel::region {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(EncodeRegionData, WritesTheHeaderAndRectanglesGetRegionDataGives) {
    BandedRegion region;
    // 0x0103 fills two different bytes, which makes the byte order visible, and the -1 below tests
    // a negative coordinate. The two rectangles touch at row 3 but differ in span, so they stay
    // separate.
    region.Union({1, 2, 0x0103, 3});
    region.Union({-1, 3, 4, 5});
    const Bytes expected = {
        32,
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        32,
        0,
        0,
        0,  // dwSize, iType, nCount,
            // nRgnSize
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        2,
        0,
        0,
        0,
        3,
        1,
        0,
        0,
        5,
        0,
        0,
        0,  // rcBound
        1,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        3,
        1,
        0,
        0,
        3,
        0,
        0,
        0,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        3,
        0,
        0,
        0,
        4,
        0,
        0,
        0,
        5,
        0,
        0,
        0,
    };
    EXPECT_EQ(EncodeRegionData(region), expected);
}

TEST(EncodeRegionData, AnEmptyRegionIsAHeaderWithNoRectangles) {
    const Bytes expected = {32, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(EncodeRegionData(BandedRegion()), expected);
}

TEST(DecodeRegionData, ReadsWhatEncodeWritesAndRejectsOtherBytes) {
    BandedRegion region;
    region.Union({0, 0, 4, 2});
    region.Union({6, 1, 8, 3});
    Bytes bytes = EncodeRegionData(region);
    RegionData data;
    ASSERT_TRUE(DecodeRegionData(bytes, data));
    EXPECT_EQ(data.type, kRdhRectangles);
    // The rectangles share only row 1, which gives bands of 1, 2 and 1 rectangles: four in all, at
    // 16 bytes each.
    EXPECT_EQ(data.rectBytes, 16u * 4);
    EXPECT_EQ(data.bounds, (Rect{0, 0, 8, 3}));
    EXPECT_EQ(data.rects, region.Rects());

    // Leaves 63 bytes after the header, which is three whole rectangles and 15 bytes over.
    Bytes cut(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(DecodeRegionData(cut, data));
    Bytes miscounted = bytes;
    // Byte 8 is the low byte of the count, which now claims five rectangles where four are stored.
    miscounted[8] = 5;
    EXPECT_FALSE(DecodeRegionData(miscounted, data));
    // Shorter than the header itself, so it is refused before any field is read.
    EXPECT_FALSE(DecodeRegionData(Bytes(16, 0), data));
}

}  // namespace
}  // namespace kestrel::region
