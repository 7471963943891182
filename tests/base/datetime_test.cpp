/*
 * Holds dates as day numbers: the whole part counts days from 1899-12-30 and the fraction is the
 * time of day. Small tables pin the encoders, their error texts and the formatted output. The
 * decoders are then compared with Decoded, a separate and plainer calculation, over edge values
 * and random ones.
 */
#include "base/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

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
        SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m << "-" << c.d);
        TDateTime v = EncodeDate(c.y, c.m, c.d);
        EXPECT_EQ(v, c.serial);
        DateParts p = DecodeDate(v + 0.75);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(DayOfWeek(v + 0.5), c.weekday);
    }
}

// A day, month or year out of range has to raise, not roll over into a neighbouring date.
// 1900-02-29 is refused because a century is a leap year only when 400 divides it, as it does
// 2000.
TEST(DateTime, RejectsDatesThatCannotBeFormed) {
    const int bad[][3] = {{2005, 2, 29}, {2004, 2, 30}, {2005, 13, 1}, {2005, 0, 1},
                          {2005, 4, 31}, {2005, 1, 0},  {0, 1, 1},     {1900, 2, 29}};
    for (const auto& b : bad) {
        SCOPED_TRACE(::testing::Message() << b[0] << "-" << b[1] << "-" << b[2]);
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
    // 23:59 is 1439/1440 of a day, which no double holds exactly; cutting off instead of rounding
    // could give 23:58:59.
    TimeParts t = DecodeTime(EncodeDate(2005, 1, 6) + EncodeTime(23, 59));
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 0);

    const int bad[][2] = {{24, 0}, {25, 10}, {0, 60}, {23, 99}, {-1, 0}};
    for (const auto& b : bad) {
        SCOPED_TRACE(::testing::Message() << b[0] << ":" << b[1]);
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
    // 1e-10 of a day is 0.00864 ms, so it rounds up to midnight, and the date has to move on
    // together with the hour.
    TDateTime almostNext = EncodeDate(2005, 1, 7) - 1e-10;
    EXPECT_EQ(DecodeDate(almostNext).day, 7);
    EXPECT_EQ(DecodeTime(almostNext).hour, 0);
    EXPECT_EQ(DateOf(almostNext), EncodeDate(2005, 1, 7));
}

// What decoding must give: the product with the milliseconds of a day rounded half away from
// zero, split by floor division, the date by a different calendar algorithm.
struct Reference {
    DateParts date;
    TimeParts time;
    long long days = 0;
};

Reference Decoded(TDateTime value) {
    // volatile makes the product a stored double, so a build that calculates in wider registers
    // judges ties on the same value.
    volatile double product = value * 86400000.0;
    const long long total = std::llround(product);
    long long days = total / 86400000;
    // Integer division cuts toward zero, so a negative remainder needs one day less. For -0.25 the
    // total is -21600000: days becomes -1 and ms 64800000, which is 18:00 on the day before.
    if (total % 86400000 < 0) --days;
    const long long ms = total - days * 86400000;
    Reference r;
    r.days = days;
    r.time = {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
              static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
    // Days from 1970-01-01 to a civil date (proleptic Gregorian), from the day number.
    const long long z = days - 25569 + 719468;
    // An era is 400 years, or 146097 days, counted from 1 March so that a leap day comes last in
    // its year. Taking off 146096 first makes the division round down for negative z.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them from there take 153 days. Day number 38358
    // gives z 732257, era 5, doe 1772, yoe 4, doy 311 and mp 10, hence 6 January 2005.
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began in March, so they belong to the next calendar
    // year.
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Days before year 1 leave the date as it was constructed, and DecodeDate has to give the
    // same.
    if (year >= 1) r.date = {static_cast<int>(year), month, day};
    return r;
}

// The decoders avoid the library's rounding and 64-bit division (slow in the 32-bit build): over
// ties, day ends, both signs, the calendar's ends and random values they agree with the plain
// definition.
TEST(DateTime, DecodingRoundsTheProductToTheMillisecondAndCountsWholeDays) {
    // 2958466 is the first day of year 10000, -693593 is 0001-01-01 and -693594 the day before it.
    // 5e9 and 4.5e10 are day counts beyond 32 bits, yet their milliseconds still fit in 64.
    std::vector<TDateTime> values = {0.0,     -0.0,          1e-10,         -1e-10,    0.5,
                                     -0.5,    2958465.99999, 2958466.0,     2958466.5, -693593.0,
                                     -693594, 46376.999999,  46376.9999999, 1e7,       5e9,
                                     -5e9,    4.5e10,        -4.5e10};
    for (long long j = -3000; j < 3000; ++j) {
        // 86400000 / 2048 is 42187.5, and an odd multiple keeps the half. Both factors are exact
        // in a double, so the tie is a real one, on either side of zero.
        values.push_back(static_cast<double>(2 * j + 1) / 2048);  // a tie: x.5 milliseconds
        values.push_back(46376 + static_cast<double>(2 * j + 1) / 2048);
    }
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> any(-700000.0, 3000000.0), day(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) values.push_back(any(random));
    for (int i = 0; i < 20000; ++i) values.push_back(46376 + day(random));
    for (const TDateTime v : values) {
        const Reference want = Decoded(v);
        const DateParts date = DecodeDate(v);
        const TimeParts time = DecodeTime(v);
        DateParts both;
        TimeParts bothTime;
        DecodeDateTime(v, both, bothTime);
        // ASSERT stops at the first mismatch instead of reporting thousands; hexfloat prints the
        // value exactly, ready to be added to the list above.
        ASSERT_EQ(std::make_tuple(date.year, date.month, date.day),
                  std::make_tuple(want.date.year, want.date.month, want.date.day))
            << std::hexfloat << v;
        ASSERT_EQ(
            std::make_tuple(time.hour, time.minute, time.second, time.msec),
            std::make_tuple(want.time.hour, want.time.minute, want.time.second, want.time.msec))
            << std::hexfloat << v;
        ASSERT_EQ(std::make_tuple(both.year, both.month, both.day, bothTime.hour, bothTime.msec),
                  std::make_tuple(date.year, date.month, date.day, time.hour, time.msec));
        ASSERT_EQ(DateOf(v), static_cast<TDateTime>(want.days)) << std::hexfloat << v;
        // Day 0 is a Saturday, hence the 6. Adding 7 after the first remainder keeps days before
        // 1899-12-30 in 0 to 6.
        ASSERT_EQ(DayOfWeek(v), static_cast<int>(((want.days + 6) % 7 + 7) % 7) + 1);
    }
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
