#pragma once

#include <string>

namespace kestrel::platform {

// False when another process holds the name; the name stays taken while this process runs.
bool CheckSingleInstance(const std::string& name);
void ReleaseSingleInstance();
// After CheckSingleInstance returned false: why, when the cause was not another instance (the
// name could not be taken at all); empty when another instance holds it.
std::string SingleInstanceFailure();

}  // namespace kestrel::platform
