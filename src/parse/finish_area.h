// The parse table of one area to the area table: one record per channel and start, each with
// an end time.
#pragma once

#include <string>
#include <vector>

namespace kestrel {

class ProgrammeTable;

// Sorts `parsed` by start and, for each name of Channels in turn, joins the channel's records
// of one start into one programme appended to `area`, its end taken from the listing, else from
// the channel's next start, else (the channel's last programme) from a memo that is a time.
// Leaves `parsed` unfiltered.
void FinishArea(ProgrammeTable& parsed, ProgrammeTable& area,
                const std::vector<std::string>& Channels);

}  // namespace kestrel
