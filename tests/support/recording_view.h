// A progress view that records what the run shows, for the tests of the stages and the window's
// run logic.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "run/progress_view.h"

namespace kestrel::testing {

inline const char* ButtonName(RunButton b) {
    switch (b) {
        case RunButton::Play:
            return "Play";
        case RunButton::Pause:
            return "Pause";
        case RunButton::Skip:
            return "Skip";
        case RunButton::Stop:
            return "Stop";
        case RunButton::Home:
            return "Home";
        case RunButton::About:
            return "About";
    }
    return "?";
}

class RecordingView : public ProgressView {
  public:
    // Status, detail and progress changes, repaints and closes, in order ("status TEXT",
    // "detail TEXT", "progress N", "repaint", "close").
    std::vector<std::string> events;
    std::vector<std::string> details;  // every detail line shown
    std::vector<int> positions;        // every progress value
    std::vector<std::string> changes;  // button changes, e.g. "Stop off"
    // The window's buttons as a run starts: all on but Resume.
    std::map<RunButton, bool> enabled{{RunButton::Play, false}, {RunButton::Pause, true},
                                      {RunButton::Skip, true},  {RunButton::Stop, true},
                                      {RunButton::Home, true},  {RunButton::About, true}};
    std::string statusText;
    int position = 0;
    int closes = 0;

    void setStatus(const std::string& t) override {
        statusText = t;
        events.push_back("status " + t);
    }
    std::string status() const override { return statusText; }
    void setDetail(const std::string& t) override {
        details.push_back(t);
        events.push_back("detail " + t);
    }
    void setProgress(int p) override {
        position = p;
        positions.push_back(p);
        events.push_back("progress " + std::to_string(p));
    }
    int progress() const override { return position; }
    void setButtonEnabled(RunButton b, bool e) override {
        enabled[b] = e;
        changes.push_back(std::string(ButtonName(b)) + (e ? " on" : " off"));
    }
    bool buttonEnabled(RunButton b) const override { return enabled.at(b); }
    void repaint() override { events.push_back("repaint"); }
    void close() override {
        ++closes;
        events.push_back("close");
    }
};

}  // namespace kestrel::testing
