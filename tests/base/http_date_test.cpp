/*
 * Converts between HTTP date texts and seconds since 1970 in UTC: three forms are read, one is
 * written, and near misses are refused.
 */
#include "base/http_date.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The two-digit year 94 has to become 1994, and the third form pads a one-digit day with a second
// blank.
TEST(HttpDate, ReadsTheThreeFormsOfOneMoment) {
    // 1994-11-06 08:49:37 UTC.
    constexpr int64_t kMoment = 784111777;
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        int64_t t = 0;
        ASSERT_TRUE(ParseHttpDate(text, t)) << text;
        EXPECT_EQ(t, kMoment) << text;
    }
    EXPECT_EQ(FormatHttpDate(kMoment), "Sun, 06 Nov 1994 08:49:37 GMT");
}

// The fields are fixed in width and nothing may follow them. Days are checked against the month
// and leap year, 24:00:00 is no time, and moments before 1970 are refused.
TEST(HttpDate, RefusesWhatIsNoDate) {
    for (const char* text : {"", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT ",
                             "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 31 Nov 1994 08:49:37 GMT",
                             "Sun, 29 Feb 2001 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                             "Sun, 06 Nuv 1994 08:49:37 GMT", "Thu, 01 Jan 1969 23:59:59 GMT",
                             "1994-11-06T08:49:37Z", "Sun Nov 6 08:49:37 1994"}) {
        int64_t t = 0;
        EXPECT_FALSE(ParseHttpDate(text, t)) << text;
    }
}

TEST(HttpDate, FormatsAndReadsBackEveryKindOfDay) {
    // Leap days, the turn of centuries and of the 32-bit time, each second of a day's edges.
    for (int64_t t : {int64_t{0}, int64_t{951782400}, int64_t{951868799}, int64_t{2147483647},
                      int64_t{2147483648}, int64_t{4107542399}, int64_t{253402300799}}) {
        // -1 is none of the tested moments, so the case of 0 cannot pass with the result left
        // unwritten.
        int64_t back = -1;
        const std::string text = FormatHttpDate(t);
        ASSERT_TRUE(ParseHttpDate(text, back)) << text;
        EXPECT_EQ(back, t) << text;
    }
    EXPECT_EQ(FormatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(FormatHttpDate(2147483648), "Tue, 19 Jan 2038 03:14:08 GMT");
}

}  // namespace
}  // namespace kestrel
