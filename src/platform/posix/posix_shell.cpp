#include "platform/shell.h"

namespace kestrel::platform {

// The native build opens nothing.
void OpenDocument(const std::string&) {}

}  // namespace kestrel::platform
