// The listing site's programmes, drawn from the seed so the same seed gives the same listings.
// Every channel of every area broadcasts from 5:00 to 5:00 without a gap, apart from a night
// pause on some channels. A programme shows its end time whenever the next programme may be on
// another page (it reaches a slot page's bottom, or a pause follows); otherwise the end is the
// next programme's start.
//
// Named broadcast days of named areas can be rescheduled, to stand for listings that changed
// between two visits: on them some programmes start five minutes earlier or later, some are
// dropped (the one before runs on in their time) and one is retitled, all drawn from the seed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace listing {

// Minutes since the day-based date-time epoch (1899-12-30 0:00).
using Minute = int64_t;
constexpr Minute kDayMinutes = 1440;

struct Programme {
    int channel = 0;  // index into the area's channels
    Minute start = 0;
    Minute end = 0;
    std::string title;     // as shown, Shift_JIS
    std::string markers;   // image files, in page order ("sai.gif moji.gif")
    std::string memo;      // text before the end time
    bool showsEnd = true;  // the memo ends in "(～h:mm)"
    bool offAir = false;   // a "（放送休止）" cell, no programme
    uint64_t id = 0;       // for its link
};

// (area, broadcast day) pairs; broadcast day d runs from d 5:00 to d+1 5:00.
using Reschedule = std::set<std::pair<int, int64_t>>;

// What rescheduling changed on one area's broadcast day. Titles are as the parser reads them
// back (TitleWithMarkers).
struct DayChanges {
    struct Moved {
        std::string channel;
        Minute oldStart = 0;
        Minute newStart = 0;
        std::string title;
    };
    struct Dropped {
        std::string channel;
        Minute start = 0;
        std::string title;
    };
    struct Retitled {
        std::string channel;
        Minute start = 0;
        std::string oldTitle;
        std::string newTitle;
    };
    std::vector<Moved> moved;
    std::vector<Dropped> dropped;
    std::vector<Retitled> retitled;
};

class Schedule {
  public:
    explicit Schedule(uint64_t seed, Reschedule reschedule = {})
        : seed_(seed), reschedule_(std::move(reschedule)), days_(std::make_shared<DayCache>()) {}

    std::vector<std::string> channels(int area) const;
    // Programmes (and pauses) of every channel of `area` that overlap [from, to), by channel then
    // start.
    std::vector<Programme> programmes(int area, Minute from, Minute to) const;

    const Reschedule& reschedule() const { return reschedule_; }
    // The changes of a rescheduled day, by channel then start; empty for any other day.
    DayChanges changes(int area, int64_t day) const;

  private:
    // Every channel's programmes of a broadcast day, rescheduled if it is named; `changes` (may
    // be null) gets what rescheduling changed.
    std::vector<std::vector<Programme>> broadcastDay(int area, int64_t day,
                                                     DayChanges* changes) const;
    // One channel's broadcast day as it is without rescheduling.
    std::vector<Programme> plainDay(int area, int channel, int64_t day) const;

    using Day = std::vector<std::vector<Programme>>;
    // broadcastDay(area, day, nullptr), drawn once: a slot page reads three broadcast days, and
    // the pages of a month read the same few dozen again and again. The site's threads share it.
    std::shared_ptr<const Day> cachedDay(int area, int64_t day) const;
    struct DayCache {
        std::mutex mutex;
        std::map<std::pair<int, int64_t>, std::shared_ptr<const Day>> days;
    };

    uint64_t seed_;
    Reschedule reschedule_;
    std::shared_ptr<DayCache> days_;
};

// The title as the parser reads it back: the shown title followed by the bracketed word of each
// image marker.
std::string TitleWithMarkers(const Programme& p);

}  // namespace listing
