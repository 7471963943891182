// The download stage: every data set, covered area, day of the window and slot; each page not yet
// fetched in this run goes to the first idle worker.
#include <algorithm>

#include "app/form_dll.h"
#include "app/host_config.h"
#include "app/stages.h"
#include "base/sjis.h"
#include "download/area_table.h"
#include "download/download_texts.h"
#include "download/download_workers.h"
#include "download/fetch_plan.h"
#include "download/http_get.h"
#include "platform/services.h"
#include "platform/waits.h"

namespace kestrel {

using platform::Clk;
using platform::Ui;

namespace {

// When a wait of no length is set, a look for a free worker that finds none still blocks until a
// message (a worker's report) arrives, at most this long.
constexpr uint64_t kLongestIdleWaitMs = 1000;

class DownloadRun {
  public:
    DownloadRun(TFormDLL& form)
        : form_(form),
          state_(form.State()),
          baseUrl_(ReadListingBaseUrl()),
          waitMs_(ReadHandOverWaitMs()) {}

    void DataSetLoop() {
        for (int n = 0; n < state_.DataSetCount && !state_.StopFlag; ++n) {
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

    bool onlyMissing = false;

  private:
    bool Interrupted() const { return state_.StopFlag || state_.SkipFlag; }

    void AreaLoop(const AreaFlags& flags) {
        for (int a = 0; a < kAreaCount && !Interrupted(); ++a) {
            if (flags[a]) {
                CreateFolders(CacheFolder(state_.DataDir, AreaCodes[a]));
                state_.WindowEnd = state_.WindowStart + (kWindowDays - 1);
                DayLoop(a);
                Ui().pump();
            }
            state_.SkipFlag = false;
            Ui().pump();
        }
    }

    void DayLoop(int a) {
        TDateTime d = state_.WindowStart;
        // WindowEnd is read afresh every day: page reports move it.
        while (d <= state_.WindowEnd && !Interrupted()) {
            form_.View().setProgress(DownloadProgress(d, state_.WindowStart, state_.WindowEnd));
            form_.View().setDetail(DownloadDetail(AreaNames[a], d));
            for (int s = 0; s < kSlotCount && !Interrupted(); ++s) {
                if (MustFetch(a, d, s)) {
                    HandOver(d, CachePath(state_.DataDir, AreaCodes[a], d, SlotCodes[s]),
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
        const auto& fetched = state_.FetchedPages;
        if (std::any_of(fetched.begin(), fetched.end(),
                        [&](const std::string& page) { return SameTextAscii(page, path); })) {
            return false;
        }
        if (onlyMissing && platform::Fs().fileExists(path)) {
            // The Saturday early-morning page changes after the fact: always fetched again.
            return std::string(SlotCodes[s]) == "04" && DayOfWeek(d) == 7;
        }
        return true;
    }

    void HandOver(TDateTime d, const std::string& path, const std::string& url) {
        bool handedOver = false;
        while (!handedOver && !Interrupted()) {
            for (int i = 0; i < kWorkerCount; ++i) {
                THTTPGet& worker = *state_.Workers[i];
                if (!worker.Idle) continue;
                state_.WorkerDates[i] = d;
                worker.Idle = false;
                worker.ReceivedBytes = 0;
                worker.PageFile = path;
                worker.PageUrl = url;
                worker.Resume();
                platform::WaitMilliseconds(waitMs_);
                handedOver = true;
                break;
            }
            if (!handedOver && waitMs_ == 0) {
                Ui().waitUntil(Clk().tickMs() + kLongestIdleWaitMs);
            } else {
                platform::WaitMilliseconds(waitMs_);
            }
            Ui().pump();
        }
    }

    TFormDLL& form_;
    RunState& state_;
    const std::string baseUrl_;
    const int waitMs_;
};

// The workers are told to terminate however the stage ends.
struct WorkersGuard {
    TFormDLL& form;
    ~WorkersGuard() {
        try {
            TerminateWorkers(form);
        } catch (...) {
        }
    }
};

}  // namespace

void DownloadListings(TFormDLL& form) {
    RunState& state = form.State();
    state.WindowStart = WindowStartOf(Clk().now());
    state.WindowEnd = state.WindowStart + (kWindowDays - 1);
    form.Log(DownloadStartLine(state.WindowStart, state.WindowStart + (kWindowDays - 1)));

    state.SkipFlag = false;
    DownloadRun run(form);
    run.onlyMissing = ReadOnlyMissing();

    const long long timeOutMs = ReadTimeOutSeconds() * 1000LL;
    CreateWorkers(form, static_cast<int>(std::min<long long>(timeOutMs, 0x7FFFFFFF)));
    WorkersGuard guard{form};
    run.DataSetLoop();
    run.WaitForIdleWorkers();
    form.Log(DownloadEndLine(state.WindowStart, state.WindowEnd));
}

}  // namespace kestrel
