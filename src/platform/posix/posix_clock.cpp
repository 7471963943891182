/*
 * Gives local time as a TDateTime for display and dates, and a steady millisecond count for
 * deadlines, which changes of the system time do not move.
 */
#include <condition_variable>  // not <chrono>: its "µs" has no code page 932 form
#include <ctime>

#include "platform/posix/posix_services.h"

namespace kestrel::platform {

TDateTime PosixClock::now() {
    using namespace std::chrono;
    auto t = system_clock::now();
    time_t secs = system_clock::to_time_t(t);
    int ms = static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    struct tm lt;
    localtime_r(&secs, &lt);
    TDateTime d = 0;
    TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d);
    // A leap second, 60, is given as 59 to stay within an ordinary minute.
    return d + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, ms);
}

uint64_t PosixClock::tickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace kestrel::platform
