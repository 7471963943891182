// The progress window's run logic: first activation, the run pipeline and its end-of-run step.
// The window itself (Win32, or the native console view) implements ProgressView.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>

#include "app/log_file.h"
#include "app/progress_view.h"
#include "app/run_state.h"
#include "table/programme_table.h"

namespace kestrel {

extern const char* const kProductTitle;  // "ケストレルプラグイン"

class TFormDLL {
  public:
    explicit TFormDLL(ProgressView& view);
    ~TFormDLL();
    TFormDLL(const TFormDLL&) = delete;
    TFormDLL& operator=(const TFormDLL&) = delete;

    void FormCreate();
    void FormActivate();
    void RunPipeline();
    void LogException(const std::exception& e);

    // The run controls (download/run_controls.cpp). The handlers run inside the stages' message
    // pumps and act only through the flags, the run buttons, the log and the busy workers.
    void ButtonPlayClick();
    void ButtonPauseClick();  // holds the running stage in a nested pump until the pause ends
    void ButtonSkipClick();
    void ButtonStopClick();
    void FormClose();
    // A run button pressed in the window: a disabled one does nothing. Home and About are the
    // window's own and are not taken here.
    void PressRunButton(RunButton button);
    // Escape presses the first enabled cancel button in control order, Stop before Skip; false
    // when both are disabled.
    bool CancelKeyPressed();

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
    void kbmMemTableMasFilterRecord(ProgrammeTable& table, bool& accept);

    // The four stages in run order; tests put their own in place.
    using Stage = std::function<void(TFormDLL&)>;
    void SetStages(std::array<Stage, 4> stages) { stages_ = std::move(stages); }

  private:
    void EndOfRun();
    // One stage, timed in the diagnostic log.
    void RunStage(int index, const char* name);
    void DisableRunButtons();

    ProgressView& view_;
    RunState state_;
    TLogFile log_;
    ProgrammeTable mas_;
    ProgrammeTable sub_;
    std::array<Stage, 4> stages_;
};

}  // namespace kestrel
