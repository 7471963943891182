/*
 * Feeds lists of rectangles into a region and compares the rectangles that come out, which shows
 * the banding through the public methods alone. The cases cover joining, splitting, gaps and empty
 * input; further tests try different insertion orders and check the bounds.
 */
#include "region_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kestrel::region {
namespace {

using Rects = std::vector<Rect>;

// Adds the parts in the order given, which is what lets the order test below vary it.
BandedRegion UnionOf(const Rects& parts) {
    BandedRegion region;
    for (const Rect& r : parts) region.Union(r);
    return region;
}

TEST(BandedRegion, FormsTheBandsGdiForms) {
    struct Case {
        const char* what;
        Rects parts;
        Rects bands;
    };
    // Each case lists its text, the parts in order of insertion and the expected rectangles. In
    // the rejoining case, row 1 holds only 0-2 until the last part adds 2-4; the spans touch and
    // become 0-4, so rows 0 to 2 end as one band.
    const Case cases[] = {
        {"one rectangle", {{1, 2, 5, 4}}, {{1, 2, 5, 4}}},
        {"rows with the same span become one band",
         {{1, 0, 5, 1}, {1, 1, 5, 2}, {1, 2, 5, 3}},
         {{1, 0, 5, 3}}},
        {"a changed span starts a band",
         {{0, 0, 4, 1}, {0, 1, 4, 2}, {0, 2, 2, 3}, {0, 3, 2, 4}},
         {{0, 0, 4, 2}, {0, 2, 2, 4}}},
        {"a gap of rows keeps equal bands apart",
         {{0, 0, 3, 1}, {0, 2, 3, 3}},
         {{0, 0, 3, 1}, {0, 2, 3, 3}}},
        {"spans that touch melt into one", {{0, 0, 2, 1}, {2, 0, 4, 1}}, {{0, 0, 4, 1}}},
        {"overlapping spans melt into one", {{0, 0, 3, 1}, {1, 0, 5, 1}}, {{0, 0, 5, 1}}},
        {"a band holds its spans left to right",
         {{6, 0, 8, 1}, {0, 0, 2, 1}, {3, 0, 4, 1}},
         {{0, 0, 2, 1}, {3, 0, 4, 1}, {6, 0, 8, 1}}},
        {"two spans per row stay one band with two rectangles",
         {{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}},
         {{0, 0, 2, 2}, {4, 0, 6, 2}}},
        {"a tall rectangle over bands splits and rejoins them",
         {{0, 0, 2, 2}, {4, 1, 6, 3}},
         {{0, 0, 2, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}, {4, 2, 6, 3}}},
        {"a rectangle bridging a gap fills it",
         {{0, 0, 4, 1}, {0, 3, 4, 4}, {0, 0, 4, 4}},
         {{0, 0, 4, 4}}},
        {"covered rows rejoin once their spans agree again",
         {{0, 0, 4, 1}, {0, 1, 2, 2}, {0, 2, 4, 3}, {2, 1, 4, 2}},
         {{0, 0, 4, 3}}},
        {"an empty rectangle adds nothing",
         {{0, 0, 2, 1}, {3, 0, 3, 1}, {0, 1, 2, 1}},
         {{0, 0, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnionOf(c.parts).Rects(), c.bands);
    }
}

TEST(BandedRegion, OrderOfTheRectanglesDoesNotMatter) {
    // A small ring: the same region whichever rectangle comes first.
    Rects parts = {{0, 0, 6, 1}, {0, 1, 1, 5}, {5, 1, 6, 5}, {0, 5, 6, 6}, {2, 2, 4, 4}};
    const Rects expected = UnionOf(parts).Rects();
    // next_permutation visits all orders only when it starts from the sorted one, and its
    // comparison must match this one. No two parts share both left and top, so the five of them
    // give 120 distinct orders.
    std::sort(parts.begin(), parts.end(), [](const Rect& a, const Rect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    do {
        ASSERT_EQ(UnionOf(parts).Rects(), expected);
    } while (std::next_permutation(parts.begin(), parts.end(), [](const Rect& a, const Rect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    }));
    // From the top, the bands hold 1, 2, 3, 2 and 1 rectangles; the inner square adds the third
    // span on rows 2 and 3.
    EXPECT_EQ(expected.size(), 9u);
}

TEST(BandedRegion, BoundsHoldEveryBand) {
    EXPECT_EQ(BandedRegion().Bounds(), (Rect{0, 0, 0, 0}));
    EXPECT_TRUE(BandedRegion().Empty());
    // The lower band supplies both the left edge, 2, and the right edge, 9, so looking at the
    // first band alone would give the wrong width.
    const BandedRegion region = UnionOf({{5, 1, 7, 2}, {2, 3, 4, 4}, {6, 3, 9, 4}});
    EXPECT_EQ(region.Bounds(), (Rect{2, 1, 9, 4}));
}

}  // namespace
}  // namespace kestrel::region
