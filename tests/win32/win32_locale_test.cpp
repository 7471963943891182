#include <gtest/gtest.h>

#include "platform/win32/win32_services.h"

namespace kestrel::platform {
namespace {

// The tests run with the user locale Japanese (ja_JP.UTF-8 under Wine).
TEST(Win32Locale, JapaneseWeekdaysStartOnSunday) {
    Win32Locale locale;
    const char* const names[] = {"", "日", "月", "火", "水", "木", "金", "土", ""};
    for (int day = 0; day <= 8; ++day) EXPECT_EQ(locale.shortDayName(day), names[day]) << day;
}

TEST(Win32Locale, JapaneseTimeFormat) {
    Win32Locale locale;
    TimeFormat f = locale.timeFormat();
    EXPECT_FALSE(f.hourLeadingZero);
    EXPECT_FALSE(f.twelveHour);
    EXPECT_EQ(f.amMarker, "午前");
    EXPECT_EQ(f.pmMarker, "午後");
    // Where the marker goes is left out: Windows and Wine disagree on it for Japanese.

    EXPECT_EQ(locale.formatLongTime(7, 5, 9), "7:05:09");
    EXPECT_EQ(locale.formatLongTime(0, 0, 0), "0:00:00");
    EXPECT_EQ(locale.formatLongTime(23, 59, 59), "23:59:59");
}

}  // namespace
}  // namespace kestrel::platform
