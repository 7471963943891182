/*
 * Recognises cached page file names by their shape and reads the digits at fixed positions as a
 * date and slot hour, with the year taken from the window start.
 */
#include "parse/page_name.h"

#include "base/sjis.h"

namespace kestrel {

namespace {
// Bytes from..from+1 (counted from 1) as a number.
int TwoDigits(const std::string& name, size_t from, int def) {
    if (name.size() < from) return def;
    return StrToIntDef(name.substr(from - 1, 2), def);
}
}  // namespace

PageDateSlot DecodePageName(const std::string& fileName, TDateTime WindowStart) {
    const int year = DecodeDate(WindowStart).year;
    const int month = TwoDigits(fileName, 8, 1);
    const int day = TwoDigits(fileName, 10, 1);
    PageDateSlot r;
    r.SlotHour = TwoDigits(fileName, 12, 1);
    r.PageDate = EncodeDate(year, month, day);
    // With a window starting 30 December 2024, "0102" first gives 2 January 2024, which is too
    // early, so it becomes 2 January 2025. DateOf keeps a page of the window's first day in that
    // year.
    if (r.PageDate < DateOf(WindowStart)) r.PageDate = EncodeDate(year + 1, month, day);
    return r;
}

bool IsCachePageName(const std::string& fileName) {
    const std::string upper = UpperAscii(fileName);
    return upper.size() == 19 && upper.compare(0, 7, "KESTREL") == 0 &&
           upper.compare(13, 6, "TB.HTM") == 0;
}

}  // namespace kestrel
