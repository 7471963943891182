#include "base/datetime.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace kestrel {
namespace {

TEST(DateTime, EncodesAndDecodesDates) {
    struct Case {
        int y, m, d;
        double serial;
        int weekday;  // Sunday = 1
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 7},     {1899, 12, 31, 1, 1},     {1900, 1, 1, 2, 2},
        {2005, 1, 1, 38353, 7},   {2005, 1, 6, 38358, 5},   {2000, 2, 29, 36585, 3},
        {2026, 12, 20, 46376, 1}, {2024, 12, 31, 45657, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        TDateTime v = EncodeDate(c.y, c.m, c.d);
        EXPECT_EQ(v, c.serial);
        DateParts p = DecodeDate(v + 0.75);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(DayOfWeek(v + 0.5), c.weekday);
    }
}

TEST(DateTime, RejectsDatesThatCannotBeFormed) {
    const int bad[][3] = {{2005, 2, 29}, {2004, 2, 30}, {2005, 13, 1}, {2005, 0, 1},
                          {2005, 4, 31}, {2005, 1, 0},  {0, 1, 1},     {1900, 2, 29}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << "-" << b[1] << "-" << b[2]);
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), "日付に変換できない値が渡されました");
        }
    }
}

TEST(DateTime, EncodesTimesAndRejectsHoursAbove23AndMinutesAbove59) {
    EXPECT_EQ(EncodeTime(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0), 0.25);
    TimeParts t = DecodeTime(EncodeDate(2005, 1, 6) + EncodeTime(23, 59));
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 0);

    const int bad[][2] = {{24, 0}, {25, 10}, {0, 60}, {23, 99}, {-1, 0}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << ":" << b[1]);
        try {
            EncodeTime(b[0], b[1]);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), "時刻に変換できない値が渡されました");
        }
    }
}

TEST(DateTime, TimeOfDayNearMidnightStaysOnItsDay) {
    // Sums of day and fraction are not exact; decoding rounds to the millisecond.
    TDateTime v = EncodeDate(2005, 1, 6) + EncodeTime(23, 59, 59, 999);
    EXPECT_EQ(DecodeDate(v).day, 6);
    TDateTime almostNext = EncodeDate(2005, 1, 7) - 1e-10;
    EXPECT_EQ(DecodeDate(almostNext).day, 7);
    EXPECT_EQ(DecodeTime(almostNext).hour, 0);
    EXPECT_EQ(DateOf(almostNext), EncodeDate(2005, 1, 7));
}

TEST(DateTime, Formats) {
    TDateTime v = EncodeDate(2005, 1, 6) + EncodeTime(7, 30, 5);
    EXPECT_EQ(FormatIsoDateTime(v), "2005-01-06 07:30:05");
    EXPECT_EQ(FormatIsoDate(v), "2005-01-06");
    EXPECT_EQ(FormatMmdd(v), "0106");
    EXPECT_EQ(FormatMmdd(EncodeDate(2005, 12, 31)), "1231");
}

}  // namespace
}  // namespace kestrel
