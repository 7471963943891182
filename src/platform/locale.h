// Regional settings the system formats with.
#pragma once

#include <string>

namespace kestrel::platform {

struct TimeFormat {
    bool hourLeadingZero = false;
    bool twelveHour = false;
    std::string amMarker = "午前";  // Shift_JIS
    std::string pmMarker = "午後";
    bool markerFirst = true;  // marker before the time
};

class Locale {
  public:
    virtual ~Locale() = default;
    // Abbreviated weekday name, Sunday = 1 to Saturday = 7, as Shift_JIS text.
    virtual std::string shortDayName(int dayOfWeek) = 0;
    virtual TimeFormat timeFormat() = 0;
    // The time of day in the system's long time format (for example 7:30:00).
    virtual std::string formatLongTime(int hour, int minute, int second) = 0;
};

}  // namespace kestrel::platform
