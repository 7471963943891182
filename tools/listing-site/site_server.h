// The listing site's HTTP side: pages, the area lists, faults and the request log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "fault_rules.h"
#include "schedule.h"

namespace listing {

struct SiteOptions {
    uint64_t seed = 1;
    int64_t today = 0;        // whole day (days since 1899-12-30)
    std::string rulesFile;    // fault rules; empty for none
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

// Every programme the site shows for the area in its window: "area,channel,start,end,title"
// lines (Shift_JIS, CR LF), titles with their marker words as the parser reads them.
std::string GroundTruth(const Schedule& schedule, int area, int64_t windowStart);

}  // namespace listing
