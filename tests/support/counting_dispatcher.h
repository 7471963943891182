// A dispatcher for tests of code that pumps: it counts pumps (a wait counts as one), can act at a
// chosen pump, and runs worker callbacks at once.
#pragma once

#include <functional>

#include "platform/dispatcher.h"

namespace kestrel::testing {

class CountingDispatcher : public platform::Dispatcher {
  public:
    long long pumps = 0;
    std::function<void(long long pump)> onPump;  // e.g. a button pressed at the nth pump

    void pump() override {
        ++pumps;
        if (onPump) onPump(pumps);
    }
    void waitUntil(uint64_t) override { pump(); }
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
};

}  // namespace kestrel::testing
