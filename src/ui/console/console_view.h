// The native front end's "window": prints the status line, the detail line, the progress value
// and the run buttons' states as they change (as UTF-8, one line each).
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "run/progress_view.h"

namespace kestrel {

class ConsoleView : public ProgressView {
  public:
    explicit ConsoleView(std::FILE* out = stdout) : out_(out) {}
    void setStatus(const std::string& text) override;
    std::string status() const override { return status_; }
    void setDetail(const std::string& text) override;
    void setProgress(int position) override;
    int progress() const override { return progress_; }
    void setButtonEnabled(RunButton button, bool enabled) override;
    bool buttonEnabled(RunButton button) const override;
    void repaint() override {}
    void close() override { closed_ = true; }
    bool closed() const { return closed_; }

    // Told each new status and detail text (UTF-8), after it is printed.
    std::function<void(const std::string&)> onStatus, onDetail;

  private:
    void print(const char* label, const std::string& sjis);

    std::FILE* out_;
    std::string status_, detail_;
    int progress_ = 0;
    bool closed_ = false;
    std::map<RunButton, bool> enabled_{{RunButton::Play, false}, {RunButton::Pause, true},
                                       {RunButton::Skip, true},  {RunButton::Stop, true},
                                       {RunButton::Home, true},  {RunButton::About, true}};
};

// Shift_JIS to UTF-8 for the terminal, by Windows' own table (base/cp932.h): the characters
// kestrel.exe's window shows, ・ for a pair the table lacks.
std::string SjisToUtf8(const std::string& sjis);

}  // namespace kestrel
