#pragma once

#include <string>

namespace kestrel::platform {

// The system's temporary folder, ending in '\', trimmed of bytes 0x00 to 0x20.
std::string GetTempFolder();

}  // namespace kestrel::platform
