// How much processor time a download run uses while it mostly waits: the paced hand-overs of one
// area, workers stuck on stalled pages until their time-out, and workers waiting to try refused
// pages again. Real workers, libcurl and the local listing site; cpu_per_wall is the process's CPU
// time over the wall time of the runs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <map>
#include <memory>
#include <string>

#include "app/form_dll.h"
#include "download/download_listings.h"
#include "download/fetch_plan.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "platform/services.h"

namespace kestrel::testing {
namespace {

double ProcessCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One download stage of Tokyo against a site that plays `rules`.
struct Run {
    Run(const std::string& rules, int handOverWaitMs, int timeOutSeconds,
        const std::map<std::string, std::string>& kestrel)
        : fs(tmp.path() + "/host/olm.ini"), services(Services()), form(view) {
        WriteFile(tmp.path() + "/rules", rules);
        if (!site.start(tmp.path(), tmp.path() + "/rules")) std::abort();
        config.set("Kestrel", "ListingBaseUrl", site.base);
        config.set("Kestrel", "HandOverWaitMs", std::to_string(handOverWaitMs));
        config.set("TSetup", "TimeOut_Text", std::to_string(timeOutSeconds));
        for (const auto& [key, value] : kestrel) config.set("Kestrel", key, value);
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {12});
        WriteFile(tmp.path() + "/host/olm.ini", config.text());
        form.State().DataDir = tmp.path() + "/host";
        form.State().DataSetCount = 1;
    }
    platform::Services Services() {
        platform::Services s;
        s.fs = &fs;
        return s;
    }

    TempFolder tmp;
    HostFolderFs fs;
    platform::ScopedServices services;
    RecordingView view;
    TFormDLL form;
    HostConfig config;
    ListingSiteProcess site;
};

void Measure(benchmark::State& state, const std::string& rules, int waitMs, int timeOut,
             const std::map<std::string, std::string>& kestrel = {}) {
    double cpu = 0, wall = 0;
    size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(rules, waitMs, timeOut, kestrel);
        state.ResumeTiming();
        const double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
        DownloadListings(run->form.Run());
        cpu += ProcessCpuSeconds() - cpu0;
        wall += WallSeconds() - wall0;
        pages += run->form.State().FetchedPages.size();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["pages"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}

// 261 pages handed over 2 x 10 ms apart: the stage waits between hand-overs.
void BM_PacedArea(benchmark::State& state) { Measure(state, "", 10, 60); }

// The first day's pages all stall; each of the six workers waits for its 1 s time-out, and the
// stage for a free worker and then for the last ones. Each page is tried once.
void BM_StalledPages(benchmark::State& state) {
    Measure(state, "tokyo/table/*tb.htm stall 60000\n", 5, 1, {{"Retries", "0"}});
}

// Day 0's nine pages are refused twice with 503 (day 1 for good, so the area ends there): the
// workers wait 1 s and then 2 s before each tries its page again, and the stage waits for them.
void BM_RetryingPages(benchmark::State& state) {
    const TDateTime start = WindowStartOf(platform::Clk().now());
    Measure(state,
            "tokyo/table/" + FormatMmdd(start) + "*tb.htm 503 for 2\ntokyo/table/" +
                FormatMmdd(start + 1) + "*tb.htm 404\n",
            5, 60, {{"RetryWaitSeconds", "1"}});
}

// The same with a Retry-After of 3 s, longer than either wait.
void BM_RetryingPagesAfterRetryAfter(benchmark::State& state) {
    const TDateTime start = WindowStartOf(platform::Clk().now());
    Measure(state,
            "tokyo/table/" + FormatMmdd(start) + "*tb.htm 503 3 for 2\ntokyo/table/" +
                FormatMmdd(start + 1) + "*tb.htm 404\n",
            5, 60, {{"RetryWaitSeconds", "1"}});
}

BENCHMARK(BM_PacedArea)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StalledPages)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_RetryingPages)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_RetryingPagesAfterRetryAfter)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace kestrel::testing
