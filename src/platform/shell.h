#pragma once

#include <string>

namespace kestrel::platform {

// The shell's "open" action on an address or a file; its outcome is ignored.
void OpenDocument(const std::string& target);

}  // namespace kestrel::platform
