// One listing page: the programmes of an area's day and time slot as the table the parser reads,
// one row per five minutes, with the page's hour labels in the first column.
#pragma once

#include <string>

#include "schedule.h"

namespace listing {

constexpr int kSlotCount = 9;
extern const int kSlotHours[kSlotCount];  // 1, 4, 7, ... 23
extern const int kSlotEnds[kSlotCount];   // the next slot's hour; 25 (1:00 next day) for the last

// The slot index of "01" to "23", or -1.
int SlotIndex(const std::string& code);

// The page in Shift_JIS. `day` is a whole day (days since 1899-12-30); links point at `linkBase`.
// The channel `leftOut` (an index into the area's channels), if any, has no column.
std::string SlotPage(const Schedule& schedule, int area, int64_t day, int slot,
                     const std::string& linkBase, int leftOut = -1);

// Minutes covered by the page: [first, last).
Minute SlotFirstMinute(int64_t day, int slot);
Minute SlotLastMinute(int64_t day, int slot);

// "2005-01-05 04:30"
std::string FormatMinute(Minute m);

}  // namespace listing
