#pragma once

#include <string>

namespace kestrel::platform {

// False when another process holds the name; the name stays taken while this process runs.
bool CheckSingleInstance(const std::string& name);
void ReleaseSingleInstance();

}  // namespace kestrel::platform
