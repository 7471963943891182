// The download stage's six workers: made parked at its start, told to terminate at its end.
#pragma once

#include <cstdint>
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

// Replaces State().Workers with six parked, idle workers that report to PageDone.
void CreateWorkers(RunContext& run, const WorkerSettings& settings);
bool AllWorkersIdle(const RunState& state);
// Stop and closing the window: the busy ones end their transfers and report them.
void TerminateBusyWorkers(RunState& state);
// Tells every worker to terminate, takes the reports of the busy ones (pumping messages until they
// are idle) and lets the threads end. The objects stay in State().Workers.
void TerminateWorkers(RunContext& run);

}  // namespace kestrel
