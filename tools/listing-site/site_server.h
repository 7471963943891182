// The listing site's HTTP side: pages, the area lists, faults and the request log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fault_rules.h"
#include "schedule.h"

namespace listing {

struct SiteOptions {
    uint64_t seed = 1;
    int64_t today = 0;        // whole day (days since 1899-12-30)
    std::string rulesFile;    // fault rules; empty for none
    Reschedule reschedule;    // days whose listings changed (ParseReschedule)
    std::FILE* log = stdout;  // one line per request
};

class ListingSite {
  public:
    explicit ListingSite(const SiteOptions& options);
    ~ListingSite();
    ListingSite(const ListingSite&) = delete;
    ListingSite& operator=(const ListingSite&) = delete;

    // Binds 127.0.0.1:port (0: any free port); the port bound, or -1.
    int bind(int port);
    // Serves until stop().
    bool serve();
    void stop();

    // The download window the site serves: the last Saturday before today and 28 days on.
    int64_t windowStart() const { return windowStart_; }
    const Schedule& schedule() const { return schedule_; }

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    Schedule schedule_;
    int64_t windowStart_;
};

// The first day of the download window the site serves for `today`.
int64_t WindowStartOf(int64_t today);

// "tokyo:0105,0106;osaka:0107": area codes, each with the month and day of broadcast days in the
// window that starts at `windowStart`. nullopt, with `error` told why, for a bad one.
std::optional<Reschedule> ParseReschedule(const std::string& text, int64_t windowStart,
                                          std::string& error);

// What rescheduling changed, area by area and day by day:
// "area,kind,channel,old_start,new_start,title,new_title" lines (Shift_JIS, CR LF), kind
// "moved", "dropped" (no new start) or "retitled" (the start in both), times as
// "yyyy-mm-dd hh:nn", titles as GroundTruth has them; new_title only for "retitled".
std::string ChangesCsv(const Schedule& schedule);

// Every programme the site shows for the area in its window: "area,channel,start,end,title"
// lines (Shift_JIS, CR LF), titles with their marker words as the parser reads them.
std::string GroundTruth(const Schedule& schedule, int area, int64_t windowStart);

}  // namespace listing
