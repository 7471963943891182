/*
 * Reads the user's regional settings as text and turns them into day names, time format flags and
 * a formatted time. A setting that cannot be read becomes an empty string.
 */
#include <windows.h>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

std::wstring LocaleText(LCTYPE type) {
    wchar_t buf[128];
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 128);
    // n counts the closing NUL, which is left out; 0 means failure.
    return n > 0 ? std::wstring(buf, static_cast<size_t>(n - 1)) : std::wstring();
}

}  // namespace

std::string Win32Locale::shortDayName(int dayOfWeek) {
    if (dayOfWeek < 1 || dayOfWeek > 7) return {};
    // The system's names start with Monday; ours with Sunday.
    const int mondayFirst = (dayOfWeek + 5) % 7;
    // Sunday, 1, gives offset 6 and Monday, 2, gives 0; the seven name constants follow one
    // another.
    return FromWide(LocaleText(LOCALE_SABBREVDAYNAME1 + mondayFirst));
}

TimeFormat Win32Locale::timeFormat() {
    TimeFormat f;
    f.hourLeadingZero = LocaleText(LOCALE_ITLZERO) == L"1";
    // Only "1" means 24 hours, so an unreadable setting counts as twelve-hour.
    f.twelveHour = LocaleText(LOCALE_ITIME) != L"1";
    f.amMarker = FromWide(LocaleText(LOCALE_S1159));
    f.pmMarker = FromWide(LocaleText(LOCALE_S2359));
    f.markerFirst = LocaleText(LOCALE_ITIMEMARKPOSN) == L"1";
    return f;
}

std::string Win32Locale::formatLongTime(int hour, int minute, int second) {
    SYSTEMTIME st = {};
    // Only the time is formatted, but a zeroed month and day would be no valid date.
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    wchar_t buf[128];
    int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 128);
    return n > 0 ? FromWide(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::string();
}

}  // namespace kestrel::platform
