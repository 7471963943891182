/*
 * Turns field values into the quoted text of a programme file and back. The Append functions add
 * to the caller's string, so a whole line can grow in one buffer. On reading, SplitProgrammeLine
 * undoes only the quoting and DecodeText then undoes the percent codes of a text value, the
 * reverse of the order in which they were applied. Date-times go through ParseDateTime with a
 * TimeFormat, which must have the same markers as the one used for writing.
 */
#include "table/programme_format.h"

#include <charconv>

#include "base/integer_text.h"
#include "base/sjis.h"
#include "base/stop_bytes.h"

namespace kestrel {

// A percent sign passes unchanged, so a value written here must not go through DecodeText: "50%n"
// would come back with a line feed in it.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The bytes replaced here all lie below 0x40, where no second byte of a Shift-JIS character falls,
// so the byte-wise search cannot split a character.
void AppendTextValue(std::string& out, std::string_view text) {
    // The bytes a text value cannot hold as they are.
    using Escaped = StopBytes<'%', '\r', '\n', '\0', '"'>;
    out += '"';
    const char* p = text.data();
    const char* const end = p + text.size();
    // Each round copies the stretch before the found byte in one append, then writes its
    // replacement. The text 5%"a becomes "5%%""a" with the outer quotes.
    for (const char* at; (at = Escaped::Find(p, end)) != end; p = at + 1) {
        out.append(p, static_cast<size_t>(at - p));
        switch (*at) {
            case '%':
                out += "%%";
                break;
            case '\r':
                out += "%c";
                break;
            case '\n':
                out += "%n";
                break;
            case '\0':
                out += "%0";
                break;
            // Of the bytes searched for, only the double quote is left.
            default:
                out += "\"\"";
        }
    }
    out.append(p, static_cast<size_t>(end - p));
    out += '"';
}

namespace {

// A small non-negative number with at least `width` digits, written at w (called for every
// date-time); returns the end.
char* PutDigits(char* w, int value, int width) {
    char buf[12];
    int n = 0;
    // Digits come out lowest first and are written in reverse: 7 with width 2 is stored as 7, 0
    // and goes out as 07. Testing at the end gives 0 its one digit.
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    while (n < width) buf[n++] = '0';
    while (n > 0) *w++ = buf[--n];
    return w;
}

}  // namespace

void AppendDateTime(std::string& out, TDateTime value, const platform::TimeFormat& format) {
    DateParts d;
    TimeParts t;
    DecodeDateTime(value, d, t);
    // Digits and separators go out in one append; the markers are the locale's own texts.
    char buf[48];
    char* w = PutDigits(buf, d.day, 2);
    *w++ = '/';
    w = PutDigits(w, d.month, 2);
    *w++ = '/';
    w = PutDigits(w, d.year, 4);
    // Midnight is written as the date alone, which ParseDateTime reads back as midnight.
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        out.append(buf, static_cast<size_t>(w - buf));
        return;
    }
    int hour = t.hour;
    const std::string* marker = nullptr;
    if (format.twelveHour) {
        marker = hour < 12 ? &format.amMarker : &format.pmMarker;
        // Hours 0 and 12 both become 12, and 13 becomes 1; the marker was chosen before, while the
        // hour still told morning from afternoon.
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    *w++ = ' ';
    // A marker can have any length, so it never enters buf: the date goes out first and buf is
    // started again for the clock.
    if (marker && format.markerFirst) {
        out.append(buf, static_cast<size_t>(w - buf));
        out += *marker;
        w = buf;
        *w++ = ' ';
    }
    w = PutDigits(w, hour, format.hourLeadingZero ? 2 : 1);
    *w++ = ':';
    w = PutDigits(w, t.minute, 2);
    *w++ = ':';
    w = PutDigits(w, t.second, 2);
    out.append(buf, static_cast<size_t>(w - buf));
    if (marker && !format.markerFirst) {
        out += ' ';
        out += *marker;
    }
}

std::string FormatDateTime(TDateTime value, const platform::TimeFormat& format) {
    std::string out;
    AppendDateTime(out, value, format);
    return out;
}

std::string DecodeText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    size_t from = 0;
    for (;;) {
        const size_t at = value.find('%', from);
        // A percent sign as the last byte has no partner, so it is copied with the rest.
        if (at == std::string_view::npos || at + 1 == value.size()) {
            out.append(value, from);
            return out;
        }
        out.append(value, from, at - from);
        switch (value[at + 1]) {
            case '%':
                out += '%';
                break;
            case 'c':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '0':
                out += '\0';
                break;
            default:
                out.append(value, at, 2);  // not one of ours: kept as it is
        }
        // Both bytes are skipped, so a decoded percent sign is not read again: "%%n" gives "%n",
        // not a line feed.
        from = at + 2;
    }
}

namespace {

// Control bytes count as blanks too. Without the cast, bytes from 0x80 up would be negative where
// char is signed and pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Reads a text from left to right. A take or marker that fails leaves the position alone, so
// another form can be tried there; a failed number may have moved past digits.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : s_(text) {}
    bool atEnd() const { return pos_ >= s_.size(); }
    void skipBlanks() {
        while (!atEnd() && IsBlank(s_[pos_])) ++pos_;
    }
    bool take(char c) {
        if (atEnd() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool number(int& value) {
        size_t start = pos_;
        long long v = 0;
        // Nine digits fit an int whatever they are. A tenth makes the test below fail, so a longer
        // number is rejected and not cut short.
        while (!atEnd() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 9) {
            v = v * 10 + (s_[pos_] - '0');
            ++pos_;
        }
        value = static_cast<int>(v);
        return pos_ > start && (atEnd() || s_[pos_] < '0' || s_[pos_] > '9');
    }
    // A marker, or AM/PM in any letter case; pm tells which.
    bool marker(const platform::TimeFormat& format, bool& pm) {
        auto takeText = [&](std::string_view m, bool ascii) {
            // An empty marker must not match, or a locale without markers would make every time a
            // morning one.
            if (m.empty() || s_.size() - pos_ < m.size()) return false;
            std::string_view here = s_.substr(pos_, m.size());
            if (ascii ? !SameTextAscii(here, m) : here != m) return false;
            pos_ += m.size();
            return true;
        };
        if (takeText(format.amMarker, false) || takeText("AM", true)) {
            pm = false;
            return true;
        }
        if (takeText(format.pmMarker, false) || takeText("PM", true)) {
            pm = true;
            return true;
        }
        return false;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

// Reads the date, then a clock with the marker before or after it. The value of out changes only
// on success.
bool ParseDateTime(std::string_view text, const platform::TimeFormat& format, TDateTime& out) {
    Cursor c(text);
    c.skipBlanks();
    int day, month, year;
    if (!c.number(day) || !c.take('/') || !c.number(month) || !c.take('/') || !c.number(year)) {
        return false;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) return false;
    c.skipBlanks();
    if (c.atEnd()) {
        out = date;
        return true;
    }
    bool pm = false;
    bool marked = c.marker(format, pm);
    c.skipBlanks();
    int hour, minute, second = 0, msec = 0;
    if (!c.number(hour) || !c.take(':') || !c.number(minute)) return false;
    if (c.take(':')) {
        if (!c.number(second)) return false;
        if (c.take('.') && !c.number(msec)) return false;
    }
    c.skipBlanks();
    // The marker is looked for behind the clock only when none stood before it, so a text with
    // both fails the end test below.
    if (!marked) {
        marked = c.marker(format, pm);
        c.skipBlanks();
    }
    if (!c.atEnd()) return false;
    if (marked) {
        if (hour < 1 || hour > 12) return false;
        // Taking the remainder first maps 12 AM to 0 and 12 PM to 12, while 3 PM becomes 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) return false;
    out = date + EncodeTime(hour, minute, second, msec);
    return true;
}

bool ParseInteger(std::string_view text, int32_t& out) {
    const std::optional<int32_t> value = ParseInt32(Trim(text));
    // A failed parse leaves out as it was.
    if (value) out = *value;
    return value.has_value();
}

void SplitProgrammeLine(std::string_view line, std::vector<std::string>& values) {
    // The strings of the last line are reused: a file's lines have the same fields, so reading
    // one costs no allocation once the first lines have been read.
    size_t count = 0;
    auto next = [&]() -> std::string& {
        // Adding a string may move the others, so the reference returned is good only until the
        // next call.
        if (count == values.size()) values.emplace_back();
        std::string& value = values[count++];
        value.clear();
        return value;
    };
    size_t pos = 0;
    const size_t n = line.size();
    for (;;) {
        while (pos < n && line[pos] != '"' && line[pos] != ',') ++pos;
        if (pos >= n) {
            // Drops the strings left over from an earlier line with more values.
            values.resize(count);
            return;
        }
        // A comma met here ends a stretch without quotes, whose text is dropped: a,"b",,"c" gives
        // an empty value, b, an empty value and c.
        if (line[pos] == ',') {
            next();
            ++pos;
            continue;
        }
        std::string& value = next();
        ++pos;
        for (;;) {
            size_t close = line.find('"', pos);
            // Without a closing quote the value takes the rest of the line.
            if (close == std::string_view::npos) {
                value.append(line.substr(pos));
                pos = n;
                break;
            }
            value.append(line.substr(pos, close - pos));
            // A doubled quote adds one quote and the same value goes on: "a""b" gives a"b.
            if (close + 1 < n && line[close + 1] == '"') {
                value += '"';
                pos = close + 2;
                continue;
            }
            // This lands one past the end when the quote is the last byte, hence the test for pos
            // >= n and not for equality.
            pos = close + 2;  // the closing quote and the comma after it
            break;
        }
    }
}

}  // namespace kestrel
