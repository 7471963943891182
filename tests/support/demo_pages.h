// The pages the demo caches: the listing site's Tokyo and Kanagawa pages of a whole download
// window (2 areas, 29 days, 9 slots), generated as the site serves them, for a fixed day so
// that they never change. Needs the listing site's generator (listing_site_core).
#pragma once

#include <string>
#include <vector>

#include "base/area_table.h"
#include "base/datetime.h"
#include "download/fetch_plan.h"
#include "schedule.h"
#include "slot_page.h"

namespace kestrel::testing {

struct DemoPage {
    std::string name;  // the cache file name, "kestrel" + mmdd + slot + "tb.htm"
    int area = 0;
    std::string bytes;
};

inline constexpr int kDemoAreas[] = {12, 13};  // tokyo, kanagawa
inline constexpr uint64_t kDemoSeed = 1;       // the site's default

inline TDateTime DemoWindowStart() { return WindowStartOf(EncodeDate(2005, 1, 6)); }

inline std::vector<DemoPage> DemoPages() {
    const listing::Schedule schedule(kDemoSeed);
    const TDateTime windowStart = DemoWindowStart();
    std::vector<DemoPage> pages;
    for (int area : kDemoAreas) {
        for (int d = 0; d < 29; ++d) {
            for (int s = 0; s < kSlotCount; ++s) {
                const TDateTime day = windowStart + d;
                pages.push_back({CacheFileName(day, SlotCodes[s]), area,
                                 listing::SlotPage(schedule, area, static_cast<int64_t>(day), s,
                                                   "http://127.0.0.1:8642/")});
            }
        }
    }
    return pages;
}

}  // namespace kestrel::testing
