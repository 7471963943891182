/*
 * Ends busy workers and works out the window start from the shared run state.
 */
#include "run/run_state.h"

#include "platform/services.h"

namespace kestrel {

void TerminateBusyWorkers(RunState& state) {
    if (state.Workers) state.Workers->terminateBusy();
}

TDateTime RunWindowStart(const RunState& state) {
    if (state.WindowStart != 0) return state.WindowStart;
    const TDateTime today = DateOf(platform::Clk().now());
    // Sunday counts as 1, so Sunday goes back one day and Saturday a full seven.
    return today - DayOfWeek(today);
}

}  // namespace kestrel
