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

void CreateWorkers(RunContext& run, const WorkerSettings& settings) {
    RunState& state = run.State();
    for (int i = 0; i < kWorkerCount; ++i) {
        auto worker = std::make_shared<THTTPGet>(i);
        worker->ProxyHost = state.ProxyHost;
        worker->ProxyPort = state.ProxyPort;
        worker->TimeOutMs = settings.timeOutMs;
        worker->Retries = settings.retries;
        worker->RetryWaitMs = settings.retryWaitMs;
        worker->UserAgent = settings.userAgent;
        worker->ConditionalGet = settings.conditionalGet;
        worker->OnPageDone = [&run](int index) { PageDone(run, index); };
        worker->Idle = true;
        state.Workers[i] = std::move(worker);
    }
}

bool AllWorkersIdle(const RunState& state) {
    for (const auto& worker : state.Workers) {
        if (worker && !worker->Idle) return false;
    }
    return true;
}

void TerminateBusyWorkers(RunState& state) {
    for (const auto& worker : state.Workers) {
        if (worker && !worker->Idle) worker->Terminate();
    }
}

void TerminateWorkers(RunContext& run) {
    RunState& state = run.State();
    for (const auto& worker : state.Workers) {
        if (worker) worker->Terminate();
    }
    // An aborted transfer reports at once; its PageDone runs in these waits.
    while (!AllWorkersIdle(state)) {
        platform::Ui().waitUntil(platform::Clk().tickMs() + kIdleCheckMs);
    }
    for (const auto& worker : state.Workers) {
        if (worker) worker->Release();
    }
}

}  // namespace kestrel
