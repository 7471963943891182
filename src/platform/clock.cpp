#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace kestrel::platform {

namespace {

// One for all sleepers: interrupt() wakes them all and each looks at its own flag.
struct Sleepers {
    std::mutex mutex;
    std::condition_variable wake;
};

Sleepers& TheSleepers() {
    static Sleepers sleepers;
    return sleepers;
}

}  // namespace

bool Clock::sleepUntil(uint64_t wakeTickMs, const std::atomic<bool>* cancel) {
    Sleepers& s = TheSleepers();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        if (cancel && cancel->load()) return false;
        const uint64_t now = tickMs();
        if (wakeTickMs != 0 && now >= wakeTickMs) return true;
        // The tick may run coarser than the condition variable's clock: wait again for the rest.
        if (wakeTickMs == 0) {
            s.wake.wait(lock);
        } else {
            s.wake.wait_for(lock, std::chrono::milliseconds(wakeTickMs - now));
        }
    }
}

void Clock::interrupt() {
    Sleepers& s = TheSleepers();
    {
        // Taken so that a sleeper between its look at the flag and its wait is not missed.
        std::lock_guard<std::mutex> lock(s.mutex);
    }
    s.wake.notify_all();
}

}  // namespace kestrel::platform
