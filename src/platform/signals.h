// The native build's signals from outside the program (kestrel.exe receives none).
#pragma once

#include <functional>
#include <memory>

namespace kestrel::platform {

// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) as a press of Stop: while this
// lives they no longer end the process; each one runs `stop` on the UI thread at the native
// dispatcher's next pump. Made on the UI thread before any other thread, which inherit that.
class StopSignals {
  public:
    explicit StopSignals(std::function<void()> stop);
    // Runs a stop still queued, then lets the signals end the process again.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

// A write past the file size limit fails as on a full disk instead of ending the process, so
// that the program can say so and keep the old file.
void IgnoreFileSizeSignal();

}  // namespace kestrel::platform
