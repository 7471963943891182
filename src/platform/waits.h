// Waits that keep the window alive: they block in the message pump until a message or the
// deadline, so an idle wait uses no CPU. With a stop flag, a wait also ends after the message that
// set it (the Stop button): the flag is looked at before waiting and after every wake.
#pragma once

namespace kestrel::platform {

void WaitMinutes(double minutes, const bool* stop = nullptr);
void WaitMilliseconds(long long ms, const bool* stop = nullptr);

}  // namespace kestrel::platform
