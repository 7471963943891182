// The grid file of one listing page to programme records in the parse table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"

namespace kestrel {

class ProgrammeTable;

// What one grid column of a page tells beside its records: the time its programmes take, from
// the earliest start to the latest end (a programme without an end counting up to its start),
// and the channel number its header shows ("1" for "1ch").
struct GridColumn {
    TDateTime first = 0, last = 0;
    bool listed = false;  // the column gave a record
    std::string number;
};

// Appends a record to `table` for every programme cell of the grid file. The page's clock
// times become date-times on PageDate, the day before or the day after by the slot day rule.
// Channels receives the channel names of the grid's header row. A time that cannot be formed
// raises ConvertError; a grid file that cannot be opened gives nothing.
void ConvertGrid(const std::string& GridPath, int SlotHour, TDateTime PageDate,
                 std::vector<std::string>& Channels, ProgrammeTable& table);
// The same for the grid file's text, already read. Columns, when given, receives one entry per
// name of Channels.
void ConvertGridText(std::string_view Grid, int SlotHour, TDateTime PageDate,
                     std::vector<std::string>& Channels, ProgrammeTable& table,
                     std::vector<GridColumn>* Columns = nullptr);

}  // namespace kestrel
