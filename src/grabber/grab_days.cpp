/*
 * Works out three nested kinds of day range from the clock and the request: the days asked for,
 * those of them inside the site's window, and the days whose pages must be fetched. The planning
 * functions fill a GrabDays; the others only read it, to test a programme's start, count pages,
 * word what is out of reach, or list the window's remaining pages.
 */
#include "grabber/grab_days.h"

#include <algorithm>

#include "base/area_table.h"
#include "download/fetch_plan.h"

namespace kestrel {

namespace {

// The slot of the evening page, 19 to 21 o'clock.
constexpr int kEveningSlot = 6;

std::string DaysText(TDateTime first, TDateTime last) {
    if (first == last) return FormatIsoDate(first);
    return FormatIsoDate(first) + " to " + FormatIsoDate(last);
}

}  // namespace

bool GrabDays::wants(TDateTime start) const {
    const TDateTime day = DateOf(start);
    return day >= first && day <= last;
}

size_t GrabDays::pagesPerArea() const {
    if (empty()) return 0;
    // Both ends count: one day written in mid-window fetches three days, so 3 * kSlotCount pages,
    // or 3 with a single slot.
    const size_t days = static_cast<size_t>(fetchLast - fetchFirst + 1);
    return slot >= 0 ? days : days * kSlotCount;
}

GrabDays PlanGrabDays(TDateTime now, int offset, int days) {
    GrabDays g;
    const TDateTime today = DateOf(now);
    g.windowStart = WindowStartOf(now);
    const TDateTime windowEnd = g.windowStart + (kWindowDays - 1);
    g.askedFirst = today + offset;
    g.openEnded = days < 0;
    // With offset 2 and 3 days this asks for today + 2 to today + 4. An open-ended request
    // starting past the window ends on its first day, so the range never runs backwards.
    g.askedLast = g.openEnded ? std::max(windowEnd, g.askedFirst) : g.askedFirst + (days - 1);
    g.first = std::max(g.askedFirst, g.windowStart);
    g.last = std::min(g.askedLast, windowEnd);
    // The fetch range keeps its defaults, 0 to -1, which holds no day.
    if (g.empty()) return g;
    g.fetchFirst = std::max(g.first - 1, g.windowStart);
    g.fetchLast = std::min(g.last + 1, windowEnd);
    return g;
}

GrabDays PlanChannelList(TDateTime now) {
    GrabDays g = PlanGrabDays(now, 0, 1);
    // Drops the extra day on each side: channel names need just one page per area.
    g.fetchFirst = g.fetchLast = g.first;
    g.slot = kEveningSlot;
    return g;
}

std::vector<std::string> MissingDays(const GrabDays& days) {
    std::vector<std::string> lines;
    const TDateTime windowEnd = days.windowStart + (kWindowDays - 1);
    if (days.askedFirst < days.windowStart) {
        lines.push_back("no listings for " +
                        DaysText(days.askedFirst, std::min(days.askedLast, days.windowStart - 1)) +
                        ": before the site's window");
    }
    if (days.askedLast > windowEnd) {
        // When the whole request lies past the window, the line starts at the first day asked for,
        // not at the window's edge.
        const TDateTime from = std::max(days.askedFirst, windowEnd + 1);
        lines.push_back(days.openEnded ? "no listings from " + FormatIsoDate(from) +
                                             " on: beyond the site's window"
                                       : "no listings for " + DaysText(from, days.askedLast) +
                                             ": beyond the site's window");
    }
    return lines;
}

std::vector<std::string> PagesPassedOver(const std::string& dataDir,
                                         const std::vector<std::string>& areaCodes,
                                         const GrabDays& days) {
    std::vector<std::string> pages;
    for (const std::string& code : areaCodes) {
        for (int i = 0; i < kWindowDays; ++i) {
            const TDateTime d = days.windowStart + i;
            const bool fetched = !days.empty() && d >= days.fetchFirst && d <= days.fetchLast;
            for (int s = 0; s < kSlotCount; ++s) {
                // With one slot chosen, the other slots of a fetched day are listed as passed over
                // too.
                if (fetched && (days.slot < 0 || days.slot == s)) continue;
                pages.push_back(CachePath(dataDir, code, d, SlotCodes[s]));
            }
        }
    }
    return pages;
}

}  // namespace kestrel
