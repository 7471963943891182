/*
 * Reads the local wall clock as one date-plus-time value, and separately a millisecond counter
 * that clock changes do not move.
 */
#include <windows.h>

#include "platform/win32/win32_services.h"

namespace kestrel::platform {

TDateTime Win32Clock::now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    TDateTime date = 0;
    TryEncodeDate(st.wYear, st.wMonth, st.wDay, date);
    return date + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

uint64_t Win32Clock::tickMs() { return GetTickCount64(); }

}  // namespace kestrel::platform
