// A log for developers, apart from the host's olm.log: switched on by naming a file in the
// environment variable KESTREL_DIAGNOSTICS (off when it is unset or empty). Lines carry the
// milliseconds since the first line and may come from any thread. Never raises.
#pragma once

#include <string>

namespace kestrel {

bool DiagnosticsOn();
void Diagnostic(const std::string& text);

}  // namespace kestrel
