#include "base/datetime.h"

#include <cmath>
#include <cstdio>

#include "base/error.h"

namespace kestrel {

const char* const kTimeConvertMessage = "時刻に変換できない値が渡されました";
const char* const kDateConvertMessage = "日付に変換できない値が渡されました";

namespace {
constexpr long long kMsecPerDay = 86400000LL;
// Days from 0001-01-01 to 1899-12-30.
constexpr long long kDateDelta = 693594;

// In int within the calendar's range: 64-bit division is a library call in the 32-bit build.
template <typename N>
N DaysBeforeYear(int y) {
    const N p = y - 1;
    return p * 365 + p / 4 - p / 100 + p / 400;
}

// The year of day number n (days since 0001-01-01); n becomes the day of that year.
template <typename N>
int YearOfDayNumber(N& n) {
    int y = static_cast<int>(n / 366) + 1;
    while (DaysBeforeYear<N>(y + 1) <= n) ++y;
    n -= DaysBeforeYear<N>(y);
    return y;
}
}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        return false;
    }
    long long days = DaysBeforeYear<long long>(year);
    for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
    days += day - 1;
    out = static_cast<TDateTime>(days + 1 - kDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r)) throw ConvertError(kDateConvertMessage);
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999) {
        throw ConvertError(kTimeConvertMessage);
    }
    long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return static_cast<TDateTime>(ms) / kMsecPerDay;
}

namespace {
// Rounds half away from zero, as llround does, without the library call (a slow one in the
// 32-bit build). Exact: a double's fraction is itself a double.
long long RoundHalfAway(double x) {
    if (!(x > -4e18 && x < 4e18)) return std::llround(x);  // out of range or not a number
    long long whole = static_cast<long long>(x);           // toward zero
    const double fraction = x - static_cast<double>(whole);
    if (fraction >= 0.5) {
        ++whole;
    } else if (fraction <= -0.5) {
        --whole;
    }
    return whole;
}

// Whole days and milliseconds of the day, rounded to the millisecond the way the time of day
// is written, so 0.99999999 does not decode as 23:59:59.999 of the wrong day.
void Split(TDateTime value, long long& days, int& ms) {
    // Stored first, so that a build with wider registers rounds the product as a double too.
    volatile double product = value * kMsecPerDay;
    const long long total = RoundHalfAway(product);
    long long d;
    if (total > -(1LL << 50) && total < (1LL << 50)) {
        // The quotient of a double is off by one day at most; the remainder puts it right.
        // (No 64-bit division: a library call in the 32-bit build.)
        const double q = static_cast<double>(total) / kMsecPerDay;
        d = static_cast<long long>(q);
        if (static_cast<double>(d) > q) --d;
        long long rest = total - d * kMsecPerDay;
        if (rest < 0) {
            --d;
            rest += kMsecPerDay;
        } else if (rest >= kMsecPerDay) {
            ++d;
            rest -= kMsecPerDay;
        }
        days = d;
        ms = static_cast<int>(rest);
        return;
    }
    d = total >= 0 ? total / kMsecPerDay : -((-total + kMsecPerDay - 1) / kMsecPerDay);
    days = d;
    ms = static_cast<int>(total - d * kMsecPerDay);
}

// Days since 0001-01-01 as a date; n >= 0.
DateParts DateOfDayNumber(long long n) {
    DateParts r;
    int y;
    if (n <= 3652058) {  // to 9999-12-31
        int k = static_cast<int>(n);
        y = YearOfDayNumber(k);
        n = k;
    } else {
        y = YearOfDayNumber(n);
    }
    int m = 1;
    while (n >= DaysInMonth(y, m)) {
        n -= DaysInMonth(y, m);
        ++m;
    }
    r.year = y;
    r.month = m;
    r.day = static_cast<int>(n) + 1;
    return r;
}

DateParts DateOfDays(long long days) {
    const long long n = days + kDateDelta - 1;  // days since 0001-01-01
    if (n < 0) return DateParts{};
    return DateOfDayNumber(n);
}

TimeParts TimeOfMs(int ms) {
    TimeParts r;
    r.hour = ms / 3600000;
    r.minute = ms / 60000 % 60;
    r.second = ms / 1000 % 60;
    r.msec = ms % 1000;
    return r;
}
}  // namespace

DateParts DecodeDate(TDateTime value) {
    long long days;
    int ms;
    Split(value, days, ms);
    return DateOfDays(days);
}

TimeParts DecodeTime(TDateTime value) {
    long long days;
    int ms;
    Split(value, days, ms);
    return TimeOfMs(ms);
}

void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time) {
    long long days;
    int ms;
    Split(value, days, ms);
    date = DateOfDays(days);
    time = TimeOfMs(ms);
}

TDateTime DateOf(TDateTime value) {
    long long days;
    int ms;
    Split(value, days, ms);
    return static_cast<TDateTime>(days);
}

int DayOfWeek(TDateTime value) {
    long long days;
    int ms;
    Split(value, days, ms);
    // 1899-12-30 was a Saturday.
    long long r = (days + 6) % 7;
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

std::string FormatIsoDate(TDateTime value) {
    DateParts d = DecodeDate(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string FormatIsoDateTime(TDateTime value) {
    TimeParts t = DecodeTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
    return FormatIsoDate(value) + buf;
}

std::string FormatMmdd(TDateTime value) {
    DateParts d = DecodeDate(value);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d", d.month, d.day);
    return buf;
}

}  // namespace kestrel
