// The UI thread's message pump.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrel::platform {

class Dispatcher {
  public:
    virtual ~Dispatcher() = default;
    // Handles what is pending and returns; cheap when called often (real work at most every few
    // milliseconds).
    virtual void pump() = 0;
    // Blocks until a message arrives or the tick deadline (Clock::tickMs) passes, handling
    // messages meanwhile; returns after handling what arrived or at the deadline. Never spins.
    virtual void waitUntil(uint64_t deadlineTickMs) = 0;
    // Called from another thread: runs fn on the UI thread while the caller waits.
    virtual void invokeAndWait(const std::function<void()>& fn) = 0;
};

}  // namespace kestrel::platform
