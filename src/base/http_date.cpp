/*
 * Converts between Unix seconds and HTTP date text. Formatting splits the seconds into a day
 * number and a time of day, then turns the day number into a calendar date. Parsing reads one of
 * three text forms through Cursor, whose failure flag is tested once at the end, before Make
 * checks the ranges and computes the seconds. The calendar arithmetic starts its years on March 1,
 * which puts the leap day last.
 */
#include "base/http_date.h"

#include <array>
#include <cstdio>

namespace kestrel {

namespace {

// Starts with Thursday because day 0, 1970-01-01, was one; the index is the day number modulo 7.
constexpr std::array<const char*, 7> kDays = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down. That
    // keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from March 1, where (153 * month + 2) / 5 gives the days before each
    // month: 0 for March, 31 for April, 337 for February. February 29 is thus day 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
    // For the latter, era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing, so the last day of a leap year stays in its year:
    // doe 1460 becomes 1459, and 1459 / 365 is 3, not 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Reverses the month formula, with March as 0: doy 306 gives 1532 / 153 = 10, which the line
    // for m turns into January.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDaysIn[m - 1];
}

// Reads the text front to back; every read fails once one has.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == text_.size(); }

    void literal(std::string_view s) {
        // at_ moves only over matched characters and so never passes the end. There substr gives
        // an empty view, which fails the comparison instead of throwing.
        if (ok_ && text_.substr(at_, s.size()) == s) {
            at_ += s.size();
        } else {
            ok_ = false;
        }
    }
    // Exactly `digits` digits.
    int number(int digits) {
        int n = 0;
        for (int i = 0; i < digits; ++i) {
            if (!ok_ || at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
                ok_ = false;
                return 0;
            }
            n = n * 10 + (text_[at_++] - '0');
        }
        return n;
    }
    // One of the three-letter month names: 1 to 12.
    int month() {
        for (size_t i = 0; i < kMonths.size(); ++i) {
            if (ok_ && text_.substr(at_, 3) == kMonths[i]) {
                at_ += 3;
                return static_cast<int>(i) + 1;
            }
        }
        ok_ = false;
        return 0;
    }
    // A day name, short or long: checked only for being letters.
    void dayName() {
        const size_t start = at_;
        while (at_ < text_.size() && ((text_[at_] >= 'A' && text_[at_] <= 'Z') ||
                                      (text_[at_] >= 'a' && text_[at_] <= 'z'))) {
            ++at_;
        }
        if (at_ - start < 3) ok_ = false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    // "08:49:37", as all three forms write the time.
    void clock(int& hour, int& minute, int& second) {
        hour = number(2);
        literal(":");
        minute = number(2);
        literal(":");
        second = number(2);
    }

  private:
    std::string_view text_;
    size_t at_ = 0;
    bool ok_ = true;
};

bool Make(int64_t year, int month, int day, int hour, int minute, int second, int64_t& out) {
    // The month is tested before DaysInMonth, which uses it as an index. The time fields need only
    // upper limits, because number() accepts no sign. Second 60, a leap second, counts as 59.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60) {
        return false;
    }
    out = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
          (second == 60 ? 59 : second);
    return true;
}

}  // namespace

std::string FormatHttpDate(int64_t unixSeconds) {
    int64_t days = unixSeconds / 86400;
    int64_t rest = unixSeconds % 86400;
    // Times before 1970 leave a negative remainder: -1 becomes day -1 and second 86399, or
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y = 0;
    int m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    const int64_t weekday = ((days % 7) + 7) % 7;
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT",
                  kDays[static_cast<size_t>(weekday)], d, kMonths[static_cast<size_t>(m - 1)],
                  static_cast<long long>(y), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

bool ParseHttpDate(std::string_view text, int64_t& unixSeconds) {
    Cursor c(text);
    c.dayName();
    int64_t year = 0;
    int month = 0, day = 0;
    // A comma after the day name marks the two comma forms; asctime has a space there.
    if (c.peek() == ',') {
        c.literal(",");
        c.literal(" ");
        day = c.number(2);
        if (c.peek() == '-') {  // RFC 850: two-digit years, read as this century or the last
            c.literal("-");
            month = c.month();
            c.literal("-");
            const int yy = c.number(2);
            // The pivot matches the lower limit in Make: 70 becomes 1970, 69 becomes 2069.
            year = yy < 70 ? 2000 + yy : 1900 + yy;
        } else {
            c.literal(" ");
            month = c.month();
            c.literal(" ");
            year = c.number(4);
        }
        c.literal(" ");
        int hour = 0, minute = 0, second = 0;
        c.clock(hour, minute, second);
        c.literal(" GMT");
        // Make runs only on a fully read text, and it writes unixSeconds only on success, so a
        // failed parse leaves the caller's value unchanged.
        return c.ok() && c.atEnd() && Make(year, month, day, hour, minute, second, unixSeconds);
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    c.literal(" ");
    month = c.month();
    c.literal(" ");
    // A one-digit day is padded with a second space: "Nov  6" takes this branch, "Nov 16" the
    // other.
    if (c.peek() == ' ') {
        c.literal(" ");
        day = c.number(1);
    } else {
        day = c.number(2);
    }
    c.literal(" ");
    int hour = 0, minute = 0, second = 0;
    c.clock(hour, minute, second);
    c.literal(" ");
    year = c.number(4);
    return c.ok() && c.atEnd() && Make(year, month, day, hour, minute, second, unixSeconds);
}

}  // namespace kestrel
