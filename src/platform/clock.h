#pragma once

#include <atomic>
#include <cstdint>

#include "base/datetime.h"

namespace kestrel::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TDateTime now() = 0;    // local date and time
    virtual uint64_t tickMs() = 0;  // monotonic milliseconds, cheap to read

    // For threads other than the UI thread (a worker's wait before it tries a page again):
    // blocks until tickMs() reaches `wakeTickMs` (0: no such time), or until `*cancel` is set and
    // interrupt() called. False when cancelled. Never spins.
    virtual bool sleepUntil(uint64_t wakeTickMs, const std::atomic<bool>* cancel);
    // After setting a sleeper's cancel flag: wakes it.
    virtual void interrupt();
};

}  // namespace kestrel::platform
