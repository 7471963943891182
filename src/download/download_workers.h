// The download stage's six workers: made parked at its start, told to terminate at its end.
#pragma once

#include "run/run_state.h"

namespace kestrel {

class RunContext;

// Replaces State().Workers with six parked, idle workers that report to PageDone.
void CreateWorkers(RunContext& run, int timeOutMs);
bool AllWorkersIdle(const RunState& state);
// Stop and closing the window: the busy ones end their transfers and report them.
void TerminateBusyWorkers(RunState& state);
// Tells every worker to terminate, takes the reports of the busy ones (pumping messages until they
// are idle) and lets the threads end. The objects stay in State().Workers.
void TerminateWorkers(RunContext& run);

}  // namespace kestrel
