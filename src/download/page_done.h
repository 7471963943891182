// The window's completion callback for a worker's page, run on the UI thread while the worker
// waits: keeps or deletes the page, logs a failure and moves the window end of the page's area.
#pragma once

namespace kestrel {

class RunContext;

constexpr unsigned kMinPageBytes = 300;

void PageDone(RunContext& run, int workerIndex);

}  // namespace kestrel
