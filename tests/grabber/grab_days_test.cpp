// The days a grab writes and the pages it fetches for them.
#include "grabber/grab_days.h"

#include <gtest/gtest.h>

#include <set>

#include "download/fetch_plan.h"

namespace kestrel {
namespace {

// Thursday 6 January 2005: the window runs from Saturday 1 January to Saturday 29 January.
const TDateTime kNow = EncodeDate(2005, 1, 6) + EncodeTime(20, 15);
const TDateTime kStart = EncodeDate(2005, 1, 1);

TEST(GrabDays, CutsTheAskedDaysToTheWindowAndFetchesADayOnEachSide) {
    struct Case {
        int offset, days;
        int first, last, fetchFirst, fetchLast;  // days from the window's start
    };
    const Case cases[] = {
        {0, 1, 5, 5, 4, 6},     // today
        {1, 2, 6, 7, 5, 8},     // tomorrow and the day after
        {0, -1, 5, 28, 4, 28},  // to the window's end: no day after it to fetch
        {-5, 1, 0, 0, 0, 1},    // the window's first day: no day before it
        {-9, 6, 0, 1, 0, 2},    // begun before the window
        {20, 10, 25, 28, 24, 28},
    };
    for (const Case& c : cases) {
        const GrabDays g = PlanGrabDays(kNow, c.offset, c.days);
        ASSERT_FALSE(g.empty()) << c.offset << " " << c.days;
        EXPECT_EQ(g.windowStart, kStart);
        EXPECT_EQ(g.first, kStart + c.first) << c.offset << " " << c.days;
        EXPECT_EQ(g.last, kStart + c.last) << c.offset << " " << c.days;
        EXPECT_EQ(g.fetchFirst, kStart + c.fetchFirst) << c.offset << " " << c.days;
        EXPECT_EQ(g.fetchLast, kStart + c.fetchLast) << c.offset << " " << c.days;
    }
    EXPECT_TRUE(PlanGrabDays(kNow, 24, 1).empty());  // 30 January: past the window
    EXPECT_TRUE(PlanGrabDays(kNow, -7, 1).empty());  // 30 December: before it
}

TEST(GrabDays, NamesTheDaysAskedForThatTheWindowLacks) {
    const struct {
        int offset, days;
        std::vector<std::string> lines;
    } cases[] = {
        {0, -1, {}},
        {1, 2, {}},
        {-5, 29, {}},  // the whole window
        {20, 15, {"no listings for 2005-01-30 to 2005-02-09: beyond the site's window"}},
        {24, 1, {"no listings for 2005-01-30: beyond the site's window"}},
        {30, -1, {"no listings from 2005-02-05 on: beyond the site's window"}},
        {-7, 3, {"no listings for 2004-12-30 to 2004-12-31: before the site's window"}},
        {-9, 1, {"no listings for 2004-12-28: before the site's window"}},
        {-6,
         40,
         {"no listings for 2004-12-31: before the site's window",
          "no listings for 2005-01-30 to 2005-02-08: beyond the site's window"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MissingDays(PlanGrabDays(kNow, c.offset, c.days)), c.lines)
            << c.offset << " " << c.days;
    }
}

TEST(GrabDays, AChannelListReadsOnePagePerArea) {
    const GrabDays g = PlanChannelList(kNow);
    EXPECT_EQ(g.pagesPerArea(), 1u);
    EXPECT_TRUE(MissingDays(g).empty());
    const std::vector<std::string> pages = PagesPassedOver("D:\\tv", {"tokyo", "nawa"}, g);
    EXPECT_EQ(pages.size(), 2u * (kWindowDays * 9 - 1));
    const std::set<std::string> passed(pages.begin(), pages.end());
    EXPECT_FALSE(passed.count(CachePath("D:\\tv", "tokyo", kStart + 5, "19")));
    EXPECT_FALSE(passed.count(CachePath("D:\\tv", "nawa", kStart + 5, "19")));
    EXPECT_TRUE(passed.count(CachePath("D:\\tv", "nawa", kStart + 5, "21")));

    EXPECT_EQ(PlanGrabDays(kNow, 1, 2).pagesPerArea(), 4u * 9);
    EXPECT_EQ(PlanGrabDays(kNow, 40, 1).pagesPerArea(), 0u);
}

TEST(GrabDays, AProgrammeBelongsToTheDayItStartsOn) {
    const GrabDays g = PlanGrabDays(kNow, 1, 1);  // 7 January
    const TDateTime day = EncodeDate(2005, 1, 7);
    EXPECT_FALSE(g.wants(day - EncodeTime(0, 1)));  // 6 January 23:59
    EXPECT_TRUE(g.wants(day));
    EXPECT_TRUE(g.wants(day + EncodeTime(23, 59)));
    EXPECT_FALSE(g.wants(day + 1));
    EXPECT_FALSE(g.wants(day + 1 + EncodeTime(1, 30)));  // the small hours after: the next day
}

TEST(GrabDays, EveryPageOutsideTheFetchedDaysIsPassedOver) {
    const GrabDays g = PlanGrabDays(kNow, 1, 2);  // fetches 6 to 9 January
    const std::vector<std::string> pages = PagesPassedOver("D:\\tv", {"tokyo", "nawa"}, g);
    EXPECT_EQ(pages.size(), 2u * (kWindowDays - 4) * 9);
    const std::set<std::string> passed(pages.begin(), pages.end());
    EXPECT_TRUE(passed.count(CachePath("D:\\tv", "tokyo", kStart + 4, "23")));
    EXPECT_FALSE(passed.count(CachePath("D:\\tv", "tokyo", kStart + 5, "01")));
    EXPECT_FALSE(passed.count(CachePath("D:\\tv", "nawa", kStart + 8, "23")));
    EXPECT_TRUE(passed.count(CachePath("D:\\tv", "nawa", kStart + 9, "01")));
    EXPECT_FALSE(passed.count(CachePath("D:\\tv", "osaka", kStart + 20, "01")));
    // Nothing to write: every page of the window is passed over.
    EXPECT_EQ(PagesPassedOver("D:\\tv", {"tokyo"}, PlanGrabDays(kNow, 40, 1)).size(),
              size_t{kWindowDays} * 9);
}

}  // namespace
}  // namespace kestrel
