/*
 * Sets up the two programme tables and ties the data set table's filter to ChannelFilter.
 */
#include "run/run_context.h"

#include "table/table_settings.h"

namespace kestrel {

RunContext::RunContext(ProgressView& view)
    : view_(view), mas_(MasTableSettings()), sub_(SubTableSettings()) {
    // The handler holds this, so the context must not move while the table lives.
    mas_.SetOnFilterRecord(
        [this](ProgrammeTable& table, bool& accept) { kbmMemTableMasFilterRecord(table, accept); });
}

void RunContext::kbmMemTableMasFilterRecord(ProgrammeTable& table, bool& accept) {
    accept = ChannelFilter.empty() || table.ReadText("TVChannel") == ChannelFilter;
}

}  // namespace kestrel
