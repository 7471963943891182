#include "download/download_workers.h"

#include <memory>

#include "app/form_dll.h"
#include "download/http_get.h"
#include "download/page_done.h"
#include "platform/services.h"

namespace kestrel {

namespace {
constexpr uint64_t kIdleCheckMs = 1000;
}

void CreateWorkers(TFormDLL& form, int timeOutMs) {
    RunState& state = form.State();
    for (int i = 0; i < kWorkerCount; ++i) {
        auto worker = std::make_shared<THTTPGet>(i);
        worker->ProxyHost = state.ProxyHost;
        worker->ProxyPort = state.ProxyPort;
        worker->TimeOutMs = timeOutMs;
        worker->OnPageDone = [&form](int index) { PageDone(form, index); };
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

void TerminateWorkers(TFormDLL& form) {
    RunState& state = form.State();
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
