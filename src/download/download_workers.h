// The download stage's six workers: made parked at its start, told to terminate at its end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "run/run_state.h"

namespace kestrel {

class RunContext;

struct WorkerSettings {
    int timeOutMs = 60000;        // idle time-out; 0: none
    int retries = 0;              // tries again after a passing fault
    uint64_t retryWaitMs = 0;     // before the first of them, doubled for each further one
    std::string userAgent;        // empty: none is sent
    bool conditionalGet = false;  // cached pages asked for only if they changed
};

class THTTPGet;

// The stage's six workers, indexed as WorkerDates and WorkerAreas are.
class DownloadWorkers : public WorkerControl {
  public:
    void terminateBusy() override;
    std::shared_ptr<THTTPGet>& operator[](int i) { return all_[static_cast<size_t>(i)]; }
    auto begin() const { return all_.begin(); }
    auto end() const { return all_.end(); }

  private:
    std::array<std::shared_ptr<THTTPGet>, kWorkerCount> all_;
};

// The run's workers as the stage made them; an empty set (made here) before CreateWorkers.
DownloadWorkers& WorkersOf(RunState& state);

// Replaces the run's workers with six parked, idle ones that report to PageDone.
void CreateWorkers(RunContext& run, const WorkerSettings& settings);
bool AllWorkersIdle(RunState& state);
// Tells every worker to terminate, takes the reports of the busy ones (pumping messages until they
// are idle) and lets the threads end. The objects stay in the run's workers.
void TerminateWorkers(RunContext& run);

}  // namespace kestrel
