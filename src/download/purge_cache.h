// The first stage of a run: the page cache keeps only the pages of the window's first 22 days.
#pragma once

namespace kestrel {

class RunContext;

void PurgeCache(RunContext& run);

}  // namespace kestrel
