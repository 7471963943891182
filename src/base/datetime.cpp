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

long long DaysBeforeYear(int y) {
    long long p = y - 1;
    return p * 365 + p / 4 - p / 100 + p / 400;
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
    long long days = DaysBeforeYear(year);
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
// Whole days and milliseconds of the day, rounded to the millisecond the way the time of day
// is written, so 0.99999999 does not decode as 23:59:59.999 of the wrong day.
void Split(TDateTime value, long long& days, long long& ms) {
    long long total = std::llround(value * kMsecPerDay);
    days = total >= 0 ? total / kMsecPerDay : -((-total + kMsecPerDay - 1) / kMsecPerDay);
    ms = total - days * kMsecPerDay;
}
}  // namespace

DateParts DecodeDate(TDateTime value) {
    long long days, ms;
    Split(value, days, ms);
    long long n = days + kDateDelta - 1;  // days since 0001-01-01
    DateParts r;
    if (n < 0) return r;
    int y = static_cast<int>(n / 366) + 1;
    while (DaysBeforeYear(y + 1) <= n) ++y;
    n -= DaysBeforeYear(y);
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

TimeParts DecodeTime(TDateTime value) {
    long long days, ms;
    Split(value, days, ms);
    TimeParts r;
    r.hour = static_cast<int>(ms / 3600000);
    r.minute = static_cast<int>(ms / 60000 % 60);
    r.second = static_cast<int>(ms / 1000 % 60);
    r.msec = static_cast<int>(ms % 1000);
    return r;
}

TDateTime DateOf(TDateTime value) {
    long long days, ms;
    Split(value, days, ms);
    return static_cast<TDateTime>(days);
}

int DayOfWeek(TDateTime value) {
    long long days, ms;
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
