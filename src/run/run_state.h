// The state of one run, held by the progress window and used by every stage.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/datetime.h"
#include "run/covered_spans.h"
#include "run/held_pages.h"
#include "run/host_config.h"
#include "run/page_list.h"
#include "run/worker_control.h"

namespace kestrel {

constexpr int kWorkerCount = 6;

struct RunState {
    bool Activated = false;
    bool StopFlag = false;
    bool SkipFlag = false;
    bool PauseFlag = false;
    std::string DataDir;
    PageList FetchedPages;   // full cache paths, in completion order
    HeldPages FetchedBytes;  // the bytes of fetched pages, for the parse stage
    int DataSetCount = 0;
    std::string ProxyHost;
    std::string ProxyPort;
    std::shared_ptr<WorkerControl> Workers;  // made by the download stage; none before
    // The broadcast date and the area index of each worker's page.
    std::array<TDateTime, kWorkerCount> WorkerDates{};
    std::array<int, kWorkerCount> WorkerAreas{};
    TDateTime WindowStart = 0;  // the download stage's window start, kept for the parse stage
    // Per area: where its day loop ends. Only the reports of the area's own pages move it, so a
    // late report of an area walked earlier leaves the area being walked alone.
    std::array<TDateTime, kAreaCount> WindowEnds{};
    // The site's refusals: pages in a row that failed with 403, 429 or 503, and the limit
    // (0: none) at which the download stage hands over no further page.
    int RefusalsInRow = 0;
    int RefusalLimit = 0;
    bool SiteRefused = false;
    // What the parse stage read from pages fetched whole in this run, for the build stage.
    CoveredSpans Covered;
    // By area index: the channel number each channel's column header shows ("1" for "1ch"), by
    // the channel's name as a programme file stores it.
    std::array<std::unordered_map<std::string, std::string>, kAreaCount> ChannelNumbers;
};

// Stop: the download stage's busy workers, if it made any, end their transfers and report them.
void TerminateBusyWorkers(RunState& state);

// The run's window start: the download stage's, or, in a run without one, the last Saturday
// before today.
TDateTime RunWindowStart(const RunState& state);

}  // namespace kestrel
