/*
 * Formats day names and times for the native build; the clock style and the markers come from
 * format_.
 */
#include <cstdio>

#include "platform/posix/posix_services.h"

namespace kestrel::platform {

std::string PosixLocale::shortDayName(int dayOfWeek) {
    static const char* const kNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
    // Days count from 1 for Sunday, so 7 gives 土 and 0 or 8 gives an empty string.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kNames[dayOfWeek - 1] : "";
}

std::string PosixLocale::formatLongTime(int hour, int minute, int second) {
    // Midnight and noon both show as 12, and hour 15 as 3.
    int h = format_.twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    char buf[32];
    std::snprintf(buf, sizeof buf, format_.hourLeadingZero ? "%02d:%02d:%02d" : "%d:%02d:%02d", h,
                  minute, second);
    if (!format_.twelveHour) return buf;
    const std::string& marker = hour < 12 ? format_.amMarker : format_.pmMarker;
    return format_.markerFirst ? marker + " " + buf : std::string(buf) + " " + marker;
}

}  // namespace kestrel::platform
