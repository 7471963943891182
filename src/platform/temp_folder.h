#pragma once

#include <string>

namespace kestrel::platform {

// The system's temporary folder, ending in '\', trimmed of bytes 0x00 to 0x20.
std::string GetTempFolder();

// A new, empty folder in the temporary folder for one run's own files: `prefix` and six letters
// or digits no other folder there has. Its path ends in '\'; empty when none could be made.
std::string CreateTempSubfolder(const std::string& prefix);

// Removes the folder with everything in it; false when something stays.
bool RemoveFolderTree(const std::string& folder);

}  // namespace kestrel::platform
