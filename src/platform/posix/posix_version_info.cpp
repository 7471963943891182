#include "platform/version_info.h"
#include "version.h"

namespace kestrel::platform {

// The native program has no version resource; it carries the same texts.
bool ReadVersionInfo(const std::string&, TVersion& version) {
    version.FileVersion = KESTREL_FILE_VERSION;
    version.LegalCopyright = KESTREL_LEGAL_COPYRIGHT;
    version.ProductName = KESTREL_PRODUCT_NAME;
    return true;
}

}  // namespace kestrel::platform
