// The build stage: the area files merged into the data set files.
#pragma once

namespace kestrel {

class RunContext;

void BuildDataSets(RunContext& run);

}  // namespace kestrel
