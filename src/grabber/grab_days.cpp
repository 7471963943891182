#include "grabber/grab_days.h"

#include <algorithm>

#include "base/area_table.h"
#include "download/fetch_plan.h"

namespace kestrel {

bool GrabDays::wants(TDateTime start) const {
    const TDateTime day = DateOf(start);
    return day >= first && day <= last;
}

GrabDays PlanGrabDays(TDateTime now, int offset, int days) {
    GrabDays g;
    const TDateTime today = DateOf(now);
    g.windowStart = WindowStartOf(now);
    const TDateTime windowEnd = g.windowStart + (kWindowDays - 1);
    const TDateTime from = today + offset;
    const TDateTime to = days < 0 ? windowEnd : from + (days - 1);
    g.first = std::max(from, g.windowStart);
    g.last = std::min(to, windowEnd);
    if (g.empty()) return g;
    g.fetchFirst = std::max(g.first - 1, g.windowStart);
    g.fetchLast = std::min(g.last + 1, windowEnd);
    return g;
}

std::vector<std::string> PagesPassedOver(const std::string& dataDir,
                                         const std::vector<std::string>& areaCodes,
                                         const GrabDays& days) {
    std::vector<std::string> pages;
    for (const std::string& code : areaCodes) {
        for (int i = 0; i < kWindowDays; ++i) {
            const TDateTime d = days.windowStart + i;
            if (!days.empty() && d >= days.fetchFirst && d <= days.fetchLast) continue;
            for (const char* slot : SlotCodes) pages.push_back(CachePath(dataDir, code, d, slot));
        }
    }
    return pages;
}

}  // namespace kestrel
