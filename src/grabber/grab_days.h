// Which days a grab writes and which pages it fetches for them. A programme belongs to the day
// its start falls on; the small hours of a day are on the late pages of the day before, and the
// early pages of a day show the evening before, so the pages of one day more on each side are
// fetched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace kestrel {

struct GrabDays {
    TDateTime windowStart = 0;
    TDateTime first = 0, last = -1;  // the days written, within the window; none when first > last
    TDateTime fetchFirst = 0, fetchLast = -1;  // the days whose pages are fetched
    // The days asked for, before the window cut them; openEnded: up to the window's end.
    TDateTime askedFirst = 0, askedLast = -1;
    bool openEnded = false;
    int slot = -1;  // >= 0: only that slot's page of each fetched day (a channel list)

    bool empty() const { return first > last; }
    // Whether a programme that starts then is written.
    bool wants(TDateTime start) const;
    // The pages fetched for each area.
    size_t pagesPerArea() const;
};

// From today + offset, `days` days (-1: to the window's end), cut to the listing window.
GrabDays PlanGrabDays(TDateTime now, int offset, int days);

// The channels of an area: the head row of one page names them all, and today's evening page is
// the one least likely to find a channel paused.
GrabDays PlanChannelList(TDateTime now);

// What the grab cannot give of the days asked for, one line each ("no listings for 2027-01-10
// to 2027-01-15: beyond the site's window"); none when the window holds them all.
std::vector<std::string> MissingDays(const GrabDays& days);

// The cache paths of the areas' pages on the window's days outside the fetched ones: counted as
// fetched before the download stage starts, it passes over them.
std::vector<std::string> PagesPassedOver(const std::string& dataDir,
                                         const std::vector<std::string>& areaCodes,
                                         const GrabDays& days);

}  // namespace kestrel
