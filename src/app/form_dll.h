// The progress window's run logic: first activation, the run pipeline and its end-of-run step.
// The window itself (Win32, or the native console view) implements ProgressView.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>

#include "run/run_context.h"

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

    // The run controls (app/run_controls.cpp). The handlers run inside the stages' message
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

    // What the stages share; the window owns it.
    RunContext& Run() { return run_; }
    RunState& State() { return run_.State(); }
    TLogFile& LogFile1() { return run_.LogFile1(); }
    void Log(const std::string& text, bool isError = false) { run_.Log(text, isError); }

    // The four stages in run order; tests put their own in place.
    using Stage = std::function<void(RunContext&)>;
    void SetStages(std::array<Stage, 4> stages) { stages_ = std::move(stages); }

  private:
    void EndOfRun();
    // One stage, timed in the diagnostic log.
    void RunStage(int index, const char* name);
    void DisableRunButtons();

    RunContext run_;
    ProgressView& view_;  // run_'s, named as the handlers use it
    RunState& state_;
    TLogFile& log_;
    std::array<Stage, 4> stages_;
};

}  // namespace kestrel
