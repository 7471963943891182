// The committed pictures and region data that kestrel.exe carries as resources.
#include <gtest/gtest.h>

#include <string>

#include "bitmap_to_region_data.h"
#include "bmp_file.h"
#include "region_data.h"

namespace kestrel::region {
namespace {

const std::string kResources = KESTREL_RESOURCES "/";

TEST(WindowPictures, TheStoredRegionDataIsTheBackgroundPicturesOutline) {
    Picture p = ReadBmp(ReadFileBytes(kResources + "progress_background.bmp"));
    ASSERT_EQ(p.width, 445);
    ASSERT_EQ(p.height, 183);
    ASSERT_EQ(p.bitsPerPixel, 24);
    EXPECT_EQ(PixelValue(p, p.Row(182), 0), 0xC0C0C0u);

    const std::vector<uint8_t> stored = ReadFileBytes(kResources + "window_region.bin");
    EXPECT_EQ(BitmapToRegionData(&p), stored);
    RegionData data;
    ASSERT_TRUE(DecodeRegionData(stored, data));
    EXPECT_EQ(stored.size(), 576u);
    EXPECT_EQ(data.rects.size(), 34u);
    EXPECT_EQ(data.bounds, (Rect{1, 2, 444, 182}));

    // The tab reaches column 146 on its top row and 165 on its foot; the body spans columns
    // 1 to 443 between its rounded corners.
    EXPECT_EQ(data.rects.front().top, 2);
    EXPECT_EQ(data.rects.front().right, 147);
    auto rowRect = [&](int32_t y) {
        for (const Rect& r : data.rects) {
            if (r.top <= y && y < r.bottom) return r;
        }
        return Rect{};
    };
    EXPECT_EQ(rowRect(32).right, 166);
    EXPECT_EQ(rowRect(33).left, 1);
    EXPECT_EQ(rowRect(100).left, 1);
    EXPECT_EQ(rowRect(100).right, 444);
    EXPECT_EQ(data.rects.back().bottom, 182);
}

TEST(WindowPictures, GlyphsAreSmallPicturesOnTheirBackgroundColour) {
    for (const char* name : {"resume", "skip", "stop", "pause", "home", "about"}) {
        SCOPED_TRACE(name);
        Picture p = ReadBmp(ReadFileBytes(kResources + "glyph_" + name + ".bmp"));
        EXPECT_EQ(p.width, 16);
        EXPECT_EQ(p.height, 16);
        EXPECT_EQ(p.bitsPerPixel, 24);
        RegionData data;
        ASSERT_TRUE(DecodeRegionData(BitmapToRegionData(&p), data));
        EXPECT_FALSE(data.rects.empty());  // something is drawn on the background
    }
}

}  // namespace
}  // namespace kestrel::region
