// Scripted button presses for the native front end, so that a run can be driven as the window's
// buttons drive it. A script is presses separated by ';', each BUTTON@TRIGGER:
//   BUTTON   pause, play, skip, stop, escape (the cancel key), close (closing the window)
//   TRIGGER  status:TEXT  the status line shows a text containing TEXT
//            detail:TEXT  the same for the detail line
//            after:MS     MS milliseconds after the press before it ran (the first: the start)
// TEXT is UTF-8, as the console prints it. The presses take turns: a trigger is armed once the
// press before it has run, and a press runs in the next message pump, as a click does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kestrel {

class TFormDLL;

enum class PressAction { Pause, Play, Skip, Stop, Escape, Close };

struct ScriptedPress {
    enum class Trigger { Status, Detail, After };
    PressAction action = PressAction::Stop;
    Trigger trigger = Trigger::After;
    std::string text;  // UTF-8
    uint64_t ms = 0;
};

// Raises KestrelError naming the first bad press.
std::vector<ScriptedPress> ParsePressScript(const std::string& script);

class PressScript {
  public:
    // Runs fn on the UI thread delayMs from now; 0: in the next pump.
    using Schedule = std::function<void(uint64_t delayMs, std::function<void()> fn)>;

    // Each press is announced on out as "press: BUTTON".
    PressScript(std::vector<ScriptedPress> presses, TFormDLL& form, Schedule schedule,
                std::FILE* out);
    PressScript(const PressScript&) = delete;
    PressScript& operator=(const PressScript&) = delete;

    // Arms the first press.
    void start();
    // What the status and detail lines show now (UTF-8).
    void onStatus(const std::string& text);
    void onDetail(const std::string& text);

  private:
    void arm();
    void runNext();
    void perform(PressAction action);

    std::vector<ScriptedPress> presses_;
    TFormDLL& form_;
    Schedule schedule_;
    std::FILE* out_;
    size_t next_ = 0;
    bool scheduled_ = false;  // the next press waits in the queue
    std::string status_, detail_;
};

}  // namespace kestrel
