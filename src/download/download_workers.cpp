/*
 * Makes the download stage's workers, finds them in the run state and shuts them down.
 * CreateWorkers puts a fresh set there, and TerminateWorkers stops the workers, waits for their
 * reports and then releases them. A set that WorkersOf makes itself holds null pointers, so the
 * loops here test each entry.
 */
#include "download/download_workers.h"

#include <memory>

#include "download/http_get.h"
#include "download/page_done.h"
#include "platform/services.h"
#include "run/run_context.h"

namespace kestrel {

namespace {
constexpr uint64_t kIdleCheckMs = 1000;
}

void DownloadWorkers::terminateBusy() {
    for (const auto& worker : all_) {
        if (worker && !worker->Idle) worker->Terminate();
    }
}

DownloadWorkers& WorkersOf(RunState& state) {
    // Only this stage puts workers in the run state, so they are always its own kind.
    if (!state.Workers) state.Workers = std::make_shared<DownloadWorkers>();
    return static_cast<DownloadWorkers&>(*state.Workers);
}

// Each stage needs new workers because Terminate() leaves a mark that Resume() does not clear: a
// marked worker would report its next page without requesting it.
void CreateWorkers(RunContext& run, const WorkerSettings& settings) {
    RunState& state = run.State();
    auto made = std::make_shared<DownloadWorkers>();
    for (int i = 0; i < kWorkerCount; ++i) {
        auto worker = std::make_shared<THTTPGet>(i);
        // The thread already runs but waits for Resume(), so these fields can still be set before
        // it reads them.
        worker->ProxyHost = state.ProxyHost;
        worker->ProxyPort = state.ProxyPort;
        worker->TimeOutMs = settings.timeOutMs;
        worker->Retries = settings.retries;
        worker->RetryWaitMs = settings.retryWaitMs;
        worker->UserAgent = settings.userAgent;
        worker->ConditionalGet = settings.conditionalGet;
        worker->OnPageDone = [&run](int index) { PageDone(run, index); };
        worker->Idle = true;
        (*made)[i] = std::move(worker);
    }
    state.Workers = std::move(made);
}

bool AllWorkersIdle(RunState& state) {
    for (const auto& worker : WorkersOf(state)) {
        if (worker && !worker->Idle) return false;
    }
    return true;
}

void TerminateWorkers(RunContext& run) {
    RunState& state = run.State();
    for (const auto& worker : WorkersOf(state)) {
        if (worker) worker->Terminate();
    }
    // An aborted transfer reports at once; its PageDone runs in these waits.
    while (!AllWorkersIdle(state)) {
        platform::Ui().waitUntil(platform::Clk().tickMs() + kIdleCheckMs);
    }
    // Release() joins the thread, so it comes last: a busy worker waits for this thread to run its
    // report, and joining it earlier would leave both waiting.
    for (const auto& worker : WorkersOf(state)) {
        if (worker) worker->Release();
    }
}

}  // namespace kestrel
