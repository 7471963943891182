// The download stage: every page of the window for every area the data sets cover, fetched by
// six workers into the page cache.
#pragma once

namespace kestrel {

class RunContext;

void DownloadListings(RunContext& run);

}  // namespace kestrel
