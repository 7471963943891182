#include "bitmap_to_region_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/error.h"
#include "drawn_picture.h"
#include "edge_pictures.h"
#include "region_data.h"

namespace kestrel::region {
namespace {

using testing::Drawn;

constexpr uint32_t kSilver = 0xC0C0C0;
const std::map<char, uint32_t> kSilverAndBlack = {{'.', kSilver}, {'#', 0x000000}};

std::vector<Rect> RectsOf(Picture& picture) {
    RegionData data;
    EXPECT_TRUE(DecodeRegionData(BitmapToRegionData(&picture), data));
    return data.rects;
}

std::string ErrorOf(Picture* picture) {
    try {
        BitmapToRegionData(picture);
    } catch (const KestrelError& e) {
        return e.what();
    }
    return "no error";
}

TEST(BitmapToRegionData, RefusesMissingAndZeroSizedPictures) {
    Picture empty;
    Picture noWidth = MakePicture(0, 3, 24);
    Picture noHeight = MakePicture(3, 0, 24);
    EXPECT_EQ(ErrorOf(nullptr), "ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません");
    EXPECT_EQ(ErrorOf(&empty), "ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません");
    EXPECT_EQ(ErrorOf(&noWidth), "幅または高さが 0 です");
    EXPECT_EQ(ErrorOf(&noHeight), "幅または高さが 0 です");
}

TEST(BitmapToRegionData, AUniformPictureGivesAnEmptyRegion) {
    for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        Picture p = Drawn({"....", "....", "...."}, bpp, {{'.', bpp <= 8 ? 1u : 0x123456u}});
        const std::vector<uint8_t> bytes = BitmapToRegionData(&p);
        RegionData data;
        ASSERT_TRUE(DecodeRegionData(bytes, data));
        EXPECT_EQ(bytes.size(), kRegionHeaderSize);
        EXPECT_TRUE(data.rects.empty());
        EXPECT_EQ(data.rectBytes, 0u);
        EXPECT_EQ(data.bounds, (Rect{0, 0, 0, 0}));
    }
}

TEST(BitmapToRegionData, JoinsTheRowsRunsIntoBands) {
    Picture p = Drawn(
        {
            "........",
            "..####..",
            "..####..",
            ".######.",
            ".##..##.",
            "#......#",
            "........",
        },
        24, kSilverAndBlack);
    const std::vector<Rect> expected = {
        {2, 1, 6, 3}, {1, 3, 7, 4}, {1, 4, 3, 5}, {5, 4, 7, 5}, {0, 5, 1, 6}, {7, 5, 8, 6},
    };
    EXPECT_EQ(RectsOf(p), expected);
}

TEST(BitmapToRegionData, TheBottomLeftPixelGivesTheTransparentValue) {
    // Black in the bottom-left corner: the black pixels fall away and the silver ones remain.
    Picture p = Drawn({"#..", "...", "#.."}, 24, kSilverAndBlack);
    EXPECT_EQ(RectsOf(p), (std::vector<Rect>{{1, 0, 3, 1}, {0, 1, 3, 2}, {1, 2, 3, 3}}));
}

// A one-row picture with `runs` one-pixel runs at odd columns and `trailing` background pixels
// after the last one.
Picture Runs(int runs, int trailing) {
    std::string row;
    for (int i = 0; i < runs; ++i) row += ".#";
    row += std::string(static_cast<size_t>(trailing), '.');
    if (row.empty() || row[0] != '.') row.insert(row.begin(), '.');
    return Drawn({row}, 24, kSilverAndBlack);
}

TEST(BitmapToRegionData, ARowMayHoldAHundredRuns) {
    struct Case {
        int runs;
        int trailing;
        bool accepted;
    };
    const Case cases[] = {
        {100, 5, true},
        {101, 2, false},  // the scan goes on after the 101st run and finds the row too busy
        {150, 2, false},
        {101, 1, true},  // the 101st run's end pixel is the row's last: the scan stops there
        {101, 0, true},  // the 101st run reaches the row's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.runs << " runs, " << c.trailing << " after");
        Picture p = Runs(c.runs, c.trailing);
        if (c.accepted) {
            EXPECT_EQ(RectsOf(p).size(), static_cast<size_t>(c.runs));
        } else {
            EXPECT_EQ(ErrorOf(&p), "ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です");
        }
    }
}

TEST(BitmapToRegionData, BringsOtherFormatsToEightOrTwentyFourBits) {
    struct Case {
        uint16_t from;
        uint16_t to;
        std::map<char, uint32_t> values;
    };
    const Case cases[] = {
        {1, 8, {{'.', 0}, {'#', 1}}},
        {4, 8, {{'.', 3}, {'#', 12}}},
        {8, 8, {{'.', 200}, {'#', 7}}},
        {16, 24, {{'.', 0x7FFF}, {'#', 0x0001}}},  // 5-5-5: one step of blue apart
        {24, 24, {{'.', kSilver}, {'#', kSilver + 1}}},
        {32, 24, {{'.', 0x00C0C0C0}, {'#', 0x00C0C0C1}, {'a', 0xFFC0C0C0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const bool hasAlpha = c.values.count('a') > 0;
        Picture p = Drawn({hasAlpha ? "a.#." : "..#.", "#...", "...."}, c.from, c.values);
        std::vector<uint32_t> palette = p.palette;
        // The fourth byte of a 32-bit pixel is dropped, so 'a' counts as background.
        EXPECT_EQ(RectsOf(p), (std::vector<Rect>{{2, 0, 3, 1}, {0, 1, 1, 2}}));
        EXPECT_EQ(p.bitsPerPixel, c.to);
        if (c.to == 8) {
            EXPECT_EQ(p.palette, palette);
            EXPECT_EQ(PixelValue(p, p.Row(0), 2), c.values.at('#'));  // indices are kept
        }
    }
}

TEST(BitmapToRegionData, ComparesPaletteIndicesNotColours) {
    for (uint16_t bpp : {4, 8}) {
        SCOPED_TRACE(bpp);
        Picture p = Drawn({".=.", "=#.", "..."}, bpp, {{'.', 0}, {'=', 2}, {'#', 1}});
        p.palette[0] = kSilver;
        p.palette[1] = 0x000000;
        p.palette[2] = kSilver;  // the same colour under another index
        EXPECT_EQ(RectsOf(p), (std::vector<Rect>{{1, 0, 2, 1}, {0, 1, 2, 2}}));
    }
}

// Whatever the shape, the rectangles cover exactly the pixels that differ from the bottom-left
// one, in GDI's form: bands top to bottom that never touch with equal spans, rectangles within
// a band left to right that never touch.
TEST(BitmapToRegionData, CoversExactlyTheShapeInBandedForm) {
    struct Band {
        int32_t top;
        int32_t bottom;
        std::vector<std::pair<int32_t, int32_t>> spans;
    };
    for (NamedPicture& named : EdgePictures()) {
        if (named.name == "runs_101_tail_2") continue;  // refused, tested above
        SCOPED_TRACE(named.name);
        Picture& p = named.picture;
        const std::vector<Rect> rects = RectsOf(p);

        std::vector<Band> bands;  // rectangles sharing a top
        for (const Rect& r : rects) {
            if (bands.empty() || bands.back().top != r.top) {
                if (!bands.empty()) {
                    EXPECT_GE(r.top, bands.back().bottom);
                }
                bands.push_back({r.top, r.bottom, {}});
            }
            Band& band = bands.back();
            EXPECT_EQ(r.bottom, band.bottom);
            if (!band.spans.empty()) {
                EXPECT_LT(band.spans.back().second, r.left);
            }
            band.spans.emplace_back(r.left, r.right);
        }
        for (size_t i = 1; i < bands.size(); ++i) {
            if (bands[i].top == bands[i - 1].bottom) {
                EXPECT_NE(bands[i].spans, bands[i - 1].spans) << "band at " << bands[i].top;
            }
        }

        const uint32_t background = PixelValue(p, p.Row(p.height - 1), 0);
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                const bool inShape = PixelValue(p, p.Row(y), x) != background;
                const bool covered = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
                    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
                });
                ASSERT_EQ(covered, inShape) << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace kestrel::region
