// Version strings of a program file's version resource.
#pragma once

#include <string>

namespace kestrel::platform {

struct TVersion {
    std::string FileVersion;
    std::string LegalCopyright;
    std::string ProductName;
};

// Empty fields when the file has no version information or lacks an entry.
bool ReadVersionInfo(const std::string& fileName, TVersion& version);

}  // namespace kestrel::platform
