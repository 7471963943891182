// Day-based date-time values: the whole part counts days from 1899-12-30, the fraction is the
// time of day. 0 means "none".
#pragma once

#include <string>

namespace kestrel {

using TDateTime = double;

struct DateParts {
    int year = 0, month = 0, day = 0;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

extern const char* const kTimeConvertMessage;  // "時刻に変換できない値が渡されました"
extern const char* const kDateConvertMessage;  // "日付に変換できない値が渡されました"

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Raise ConvertError with the system's message when the value cannot be formed.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second = 0, int msec = 0);

DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// Both at once, for the price of one.
void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time);

// Sunday = 1 to Saturday = 7.
int DayOfWeek(TDateTime value);
TDateTime DateOf(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

std::string FormatIsoDateTime(TDateTime value);  // yyyy-mm-dd hh:nn:ss
std::string FormatIsoDate(TDateTime value);      // yyyy-mm-dd
std::string FormatMmdd(TDateTime value);         // two-digit month and day

}  // namespace kestrel
