// What the run writes into the progress window, and what it asks of it.
#pragma once

#include <string>

namespace kestrel {

enum class RunButton { Play, Pause, Skip, Stop, Home, About };

class ProgressView {
  public:
    virtual ~ProgressView() = default;
    virtual void setStatus(const std::string& text) = 0;  // status line (Label1)
    virtual std::string status() const = 0;
    virtual void setDetail(const std::string& text) = 0;  // detail line (Label2)
    virtual void setProgress(int position) = 0;           // 0 to 100
    virtual int progress() const = 0;
    virtual void setButtonEnabled(RunButton button, bool enabled) = 0;
    virtual bool buttonEnabled(RunButton button) const = 0;
    virtual void repaint() = 0;
    // Asks the window to close; it runs FormClose and ends the program once the run returns.
    virtual void close() = 0;
};

}  // namespace kestrel
