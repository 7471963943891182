// The broadcast date and slot hour of a cached listing page, decoded from its file name
// "kestrel" + mmdd + slot + "tb.htm".
#pragma once

#include <string>

#include "base/datetime.h"

namespace kestrel {

struct PageDateSlot {
    TDateTime PageDate = 0;
    int SlotHour = 1;
};

// The year is the one that puts the date on or after WindowStart. A month and day that form no
// date raise ConvertError.
PageDateSlot DecodePageName(const std::string& fileName, TDateTime WindowStart);

// "kestrel??????tb.htm", letter case ignored, as the file system matches it.
bool IsCachePageName(const std::string& fileName);

}  // namespace kestrel
