/*
 * Checks how time spans are joined into disjoint ones and how those gathered per area and channel
 * are merged for a chosen set of areas. CoveredSpans collects spans through Add, and Of turns them
 * into JoinedSpans by channel name, which answer whether an instant is covered.
 */
#include "run/covered_spans.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(JoinedSpans, JoinsOverlappingAndTouchingSpansAndCoversFromStartToBeforeEnd) {
    // The input is unsorted. {2, 2.5} lies inside {1, 3} and {3, 4} touches it at 3, giving 1 to
    // 4, while the empty {20, 20} and the reversed {8, 7} vanish.
    const JoinedSpans joined({{10, 12}, {1, 3}, {3, 4}, {2, 2.5}, {20, 20}, {8, 7}});
    ASSERT_EQ(joined.Spans().size(), 2u);  // spans holding no instant are dropped
    EXPECT_EQ(joined.Spans()[0].start, 1);
    EXPECT_EQ(joined.Spans()[0].end, 4);
    EXPECT_EQ(joined.Spans()[1].start, 10);
    struct Case {
        TDateTime t;
        bool covered;
    };
    const Case cases[] = {{0.5, false}, {1, true},    {3, true},   {3.99, true}, {4, false},
                          {9, false},   {11.5, true}, {12, false}, {20, false},  {7.5, false}};
    for (const Case& c : cases) EXPECT_EQ(joined.Covers(c.t), c.covered) << c.t;
    EXPECT_FALSE(JoinedSpans().Covers(1));
}

TEST(CoveredSpans, JoinsAChannelOverTheAreasAskedForOnly) {
    CoveredSpans covered;
    covered.Add(12, "ＮＨＫ総合", {1, 2});
    // With area 12's {1, 2} this joins into the single span 1 to 3, which covers 2.5.
    covered.Add(10, "ＮＨＫ総合", {2, 3});  // the same name from another area
    covered.Add(12, "ＴＢＳ", {5, 6});
    covered.Add(27, "ＭＢＳ", {1, 9});  // an area the data set does not cover
    // Areas -1 and 47 lie just outside the flags, so they must be neither looked up there nor
    // reported.
    covered.Add(-1, "nowhere", {1, 9});
    covered.Add(47, "nowhere", {1, 9});
    AreaFlags flags{};
    flags[10] = flags[12] = true;
    const ChannelSpans spans = covered.Of(flags);
    ASSERT_NE(spans.Find("ＮＨＫ総合"), nullptr);
    ASSERT_EQ(spans.Find("ＮＨＫ総合")->Spans().size(), 1u);
    EXPECT_TRUE(spans.Find("ＮＨＫ総合")->Covers(2.5));
    EXPECT_TRUE(spans.Find("ＴＢＳ")->Covers(5));
    EXPECT_EQ(spans.Find("ＭＢＳ"), nullptr);
    EXPECT_EQ(spans.Find("nowhere"), nullptr);
    EXPECT_EQ(spans.Find("ＮＨＫ"), nullptr);  // names are whole

    covered.clear();
    EXPECT_TRUE(covered.Of(flags).empty());
}

}  // namespace
}  // namespace kestrel
