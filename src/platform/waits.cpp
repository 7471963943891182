/*
 * Waits by giving the thread to the dispatcher until a deadline on the service clock.
 */
#include "platform/waits.h"

#include <cmath>

#include "platform/services.h"

namespace kestrel::platform {

void WaitMilliseconds(long long ms, const bool* stop) {
    if (ms <= 0) return;
    const uint64_t deadline = Clk().tickMs() + static_cast<uint64_t>(ms);
    while (!(stop && *stop) && Clk().tickMs() < deadline) Ui().waitUntil(deadline);
}

void WaitMinutes(double minutes, const bool* stop) {
    // Rounds to whole milliseconds: 0.5 minutes is 30000, and 0.000001 is 0, which returns at
    // once.
    WaitMilliseconds(std::llround(minutes * 60000.0), stop);
}

}  // namespace kestrel::platform
