// The run buttons and the closing of the window: they set the run-state flags and tell busy
// workers to end; the stages test the flags at their loop heads and in their waits.
#include "app/form_dll.h"
#include "base/sjis_search.h"
#include "platform/services.h"

namespace kestrel {

namespace {

constexpr const char* kSkipMark = "スキップ...";
// A pause blocks until a message arrives; this only bounds one wait of it.
constexpr uint64_t kPauseWakeMs = 60000;

}  // namespace

void TFormDLL::ButtonPlayClick() { state_.PauseFlag = false; }

void TFormDLL::ButtonPauseClick() {
    state_.PauseFlag = true;
    view_.setButtonEnabled(RunButton::Play, true);
    view_.setButtonEnabled(RunButton::Pause, false);
    // The stage stays in the pump that brought this press: no new unit of work starts, while
    // clicks and the reports of workers still fetching are handled here.
    while (state_.PauseFlag && !state_.StopFlag && !state_.SkipFlag) {
        platform::Ui().waitUntil(platform::Clk().tickMs() + kPauseWakeMs);
    }
    view_.setButtonEnabled(RunButton::Play, false);
    view_.setButtonEnabled(RunButton::Pause, true);
}

void TFormDLL::ButtonSkipClick() {
    state_.SkipFlag = true;
    const std::string status = view_.status();
    if (!ContainsWholeChars(status, kSkipMark)) view_.setStatus(status + kSkipMark);
    Log("スキップボタン押下");
}

void TFormDLL::ButtonStopClick() {
    state_.StopFlag = true;
    DisableRunButtons();
    Log("停止ボタン押下");
    TerminateBusyWorkers(state_);
}

// The run still unwinding inside the activation goes on using the run state.
void TFormDLL::FormClose() {
    state_.StopFlag = true;
    TerminateBusyWorkers(state_);
}

void TFormDLL::PressRunButton(RunButton button) {
    if (!view_.buttonEnabled(button)) return;
    switch (button) {
        case RunButton::Play:
            ButtonPlayClick();
            break;
        case RunButton::Pause:
            ButtonPauseClick();
            break;
        case RunButton::Skip:
            ButtonSkipClick();
            break;
        case RunButton::Stop:
            ButtonStopClick();
            break;
        case RunButton::Home:
        case RunButton::About:
            break;
    }
}

bool TFormDLL::CancelKeyPressed() {
    for (RunButton button : {RunButton::Stop, RunButton::Skip}) {
        if (view_.buttonEnabled(button)) {
            PressRunButton(button);
            return true;
        }
    }
    return false;
}

}  // namespace kestrel
