// The listing site's programmes, drawn from the seed so the same seed gives the same listings.
// Every channel of every area broadcasts from 5:00 to 5:00 without a gap, apart from a night
// pause on some channels. A programme shows its end time whenever the next programme may be on
// another page (it reaches a slot page's bottom, or a pause follows); otherwise the end is the
// next programme's start.
#pragma once

#include <cstdint>
#include <string>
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

class Schedule {
  public:
    explicit Schedule(uint64_t seed) : seed_(seed) {}

    std::vector<std::string> channels(int area) const;
    // Programmes (and pauses) of every channel of `area` that overlap [from, to), by channel then
    // start.
    std::vector<Programme> programmes(int area, Minute from, Minute to) const;

  private:
    std::vector<Programme> broadcastDay(int area, int channel, int64_t day) const;

    uint64_t seed_;
};

// The title as the parser reads it back: the shown title followed by the bracketed word of each
// image marker.
std::string TitleWithMarkers(const Programme& p);

}  // namespace listing
