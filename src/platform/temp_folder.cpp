#include "platform/temp_folder.h"

#include "base/sjis.h"
#include "platform/services.h"

namespace kestrel::platform {

std::string GetTempFolder() { return Trim(Proc().systemTempPath()); }

}  // namespace kestrel::platform
