#include "platform/waits.h"

#include <cmath>

#include "platform/services.h"

namespace kestrel::platform {

void WaitMilliseconds(long long ms) {
    if (ms <= 0) return;
    const uint64_t deadline = Clk().tickMs() + static_cast<uint64_t>(ms);
    while (Clk().tickMs() < deadline) Ui().waitUntil(deadline);
}

void WaitSeconds(double seconds) { WaitMilliseconds(std::llround(seconds * 1000.0)); }
void WaitMinutes(double minutes) { WaitMilliseconds(std::llround(minutes * 60000.0)); }

}  // namespace kestrel::platform
