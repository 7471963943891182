// Waits that keep the window alive: they block in the message pump until a message or the
// deadline, so an idle wait uses no CPU.
#pragma once

namespace kestrel::platform {

void WaitSeconds(double seconds);
void WaitMinutes(double minutes);
void WaitMilliseconds(long long ms);

}  // namespace kestrel::platform
