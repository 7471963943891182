// The download stage: every data set, covered area, day of the window and slot; each page not yet
// fetched in this run goes to the first idle worker.
#include "download/download_listings.h"

#include <algorithm>
#include <string>

#include "base/area_table.h"
#include "base/sjis.h"
#include "download/download_texts.h"
#include "download/download_workers.h"
#include "download/fetch_plan.h"
#include "download/http_get.h"
#include "platform/services.h"
#include "platform/waits.h"
#include "run/host_config.h"
#include "run/run_context.h"

namespace kestrel {

using platform::Clk;
using platform::Ui;

namespace {

// When a wait of no length is set, a look for a free worker that finds none still blocks until a
// message (a worker's report) arrives, at most this long.
constexpr uint64_t kLongestIdleWaitMs = 1000;

class DownloadRun {
  public:
    DownloadRun(RunContext& run)
        : run_(run),
          state_(run.State()),
          baseUrl_(ReadListingBaseUrl()),
          waitMs_(ReadHandOverWaitMs()) {}

    void DataSetLoop() {
        for (int n = 0; n < state_.DataSetCount && !state_.StopFlag && !state_.SiteRefused; ++n) {
            AreaFlags flags{};
            ReadDataSetAreas(n, flags);
            AreaLoop(flags);
            state_.SkipFlag = false;
            Ui().pump();
        }
    }

    void WaitForIdleWorkers() {
        bool allIdle = false;
        while (!allIdle && !state_.StopFlag) {
            allIdle = AllWorkersIdle(state_);
            if (!allIdle) Ui().waitUntil(Clk().tickMs() + kLongestIdleWaitMs);
        }
    }

    // The end of the area walked last, for the stage's end line.
    TDateTime LastWindowEnd() const {
        return lastArea_ < 0 ? state_.WindowStart + (kWindowDays - 1)
                             : state_.WindowEnds[lastArea_];
    }

    bool onlyMissing = false;

  private:
    bool Interrupted() const { return state_.StopFlag || state_.SkipFlag || state_.SiteRefused; }

    void AreaLoop(const AreaFlags& flags) {
        for (int a = 0; a < kAreaCount && !Interrupted(); ++a) {
            if (flags[a]) {
                CreateFolders(CacheFolder(state_.DataDir, AreaCodes[a]));
                state_.WindowEnds[a] = state_.WindowStart + (kWindowDays - 1);
                lastArea_ = a;
                DayLoop(a);
                Ui().pump();
            }
            state_.SkipFlag = false;
            Ui().pump();
        }
    }

    void DayLoop(int a) {
        TDateTime d = state_.WindowStart;
        const TDateTime& windowEnd = state_.WindowEnds[a];
        // The end is read afresh every day: the reports of the area's pages move it.
        while (d <= windowEnd && !Interrupted()) {
            run_.View().setProgress(DownloadProgress(d, state_.WindowStart, windowEnd));
            run_.View().setDetail(DownloadDetail(AreaNames[a], d));
            for (int s = 0; s < kSlotCount && !Interrupted(); ++s) {
                if (MustFetch(a, d, s)) {
                    HandOver(a, d, CachePath(state_.DataDir, AreaCodes[a], d, SlotCodes[s]),
                             PageAddress(baseUrl_, AreaCodes[a], d, SlotCodes[s]));
                }
                Ui().pump();
            }
            d = d + 1;
            state_.SkipFlag = false;
        }
    }

    bool MustFetch(int a, TDateTime d, int s) const {
        const std::string path = CachePath(state_.DataDir, AreaCodes[a], d, SlotCodes[s]);
        if (state_.FetchedPages.contains(path) || InFlight(path)) return false;
        if (onlyMissing && platform::Fs().fileExists(path)) {
            // The Saturday early-morning page changes after the fact: always fetched again.
            return std::string(SlotCodes[s]) == "04" && DayOfWeek(d) == 7;
        }
        return true;
    }

    // A page a busy worker holds counts as asked: a second worker would write the same file.
    bool InFlight(const std::string& path) const {
        const DownloadWorkers& workers = WorkersOf(state_);
        return std::any_of(workers.begin(), workers.end(), [&](const auto& worker) {
            return worker && !worker->Idle && SameTextAscii(worker->PageFile, path);
        });
    }

    void HandOver(int a, TDateTime d, const std::string& path, const std::string& url) {
        bool handedOver = false;
        while (!handedOver && !Interrupted()) {
            for (int i = 0; i < kWorkerCount; ++i) {
                THTTPGet& worker = *WorkersOf(state_)[i];
                if (!worker.Idle) continue;
                state_.WorkerDates[i] = d;
                state_.WorkerAreas[i] = a;
                worker.Idle = false;
                worker.ReceivedBytes = 0;
                worker.PageFile = path;
                worker.PageUrl = url;
                worker.Resume();
                platform::WaitMilliseconds(waitMs_, &state_.StopFlag);
                handedOver = true;
                break;
            }
            if (!handedOver && waitMs_ == 0) {
                Ui().waitUntil(Clk().tickMs() + kLongestIdleWaitMs);
            } else {
                platform::WaitMilliseconds(waitMs_, &state_.StopFlag);
            }
            Ui().pump();
        }
    }

    RunContext& run_;
    RunState& state_;
    const std::string baseUrl_;
    const int waitMs_;
    int lastArea_ = -1;
};

// The workers are told to terminate however the stage ends.
struct WorkersGuard {
    RunContext& run;
    ~WorkersGuard() {
        try {
            TerminateWorkers(run);
        } catch (...) {
        }
    }
};

}  // namespace

void DownloadListings(RunContext& run) {
    RunState& state = run.State();
    state.WindowStart = WindowStartOf(Clk().now());
    state.WindowEnds.fill(state.WindowStart + (kWindowDays - 1));
    run.Log(DownloadStartLine(state.WindowStart, state.WindowStart + (kWindowDays - 1)));

    state.SkipFlag = false;
    DownloadRun download(run);
    download.onlyMissing = ReadOnlyMissing();

    WorkerSettings workers;
    const long long timeOutMs = ReadTimeOutSeconds() * 1000LL;
    workers.timeOutMs = static_cast<int>(std::min<long long>(timeOutMs, 0x7FFFFFFF));
    workers.retries = ReadRetries();
    workers.retryWaitMs = static_cast<uint64_t>(ReadRetryWaitSeconds()) * 1000;
    workers.userAgent = ReadUserAgent();
    workers.conditionalGet = ReadConditionalGet();
    state.RefusalLimit = ReadRefusalLimit();
    state.RefusalsInRow = 0;
    state.SiteRefused = false;
    CreateWorkers(run, workers);
    WorkersGuard guard{run};
    download.DataSetLoop();
    download.WaitForIdleWorkers();
    run.Log(DownloadEndLine(state.WindowStart, download.LastWindowEnd()));
}

}  // namespace kestrel
