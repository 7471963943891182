// The parse stage: the pages fetched in this run become records, one area file per area.
#pragma once

namespace kestrel {

class RunContext;

void ParseListings(RunContext& run);

}  // namespace kestrel
