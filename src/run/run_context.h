// What the stages of a run share, owned by the progress window (TFormDLL) and handed to each
// stage: the run state, the window as the stages see it, the run log, the two programme tables
// and the channel the data set table lets through.
#pragma once

#include <string>

#include "run/log_file.h"
#include "run/progress_view.h"
#include "run/run_state.h"
#include "table/programme_table.h"

namespace kestrel {

class RunContext {
  public:
    explicit RunContext(ProgressView& view);
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    ProgressView& View() { return view_; }
    RunState& State() { return state_; }
    TLogFile& LogFile1() { return log_; }
    void Log(const std::string& text, bool isError = false) { log_.Log(text, isError); }

    // The parse table of the parse stage and the data set table of the build stage, and the area
    // table of both.
    ProgrammeTable& kbmMemTableMas() { return mas_; }
    ProgrammeTable& kbmMemTableSub() { return sub_; }
    // The channel the data set table lets through while filtered; empty lets every record pass.
    std::string ChannelFilter;
    // The data set table's filter handler.
    void kbmMemTableMasFilterRecord(ProgrammeTable& table, bool& accept);

  private:
    ProgressView& view_;
    RunState state_;
    TLogFile log_;
    ProgrammeTable mas_;
    ProgrammeTable sub_;
};

}  // namespace kestrel
