// The listing site's 47 areas (index = the area's number in the host configuration) and the nine
// time slots of a day.
#pragma once

#include <array>
#include <string>

namespace kestrel {

constexpr int kAreaCount = 47;
// Which areas a data set covers, by index.
using AreaFlags = std::array<bool, kAreaCount>;
constexpr int kSlotCount = 9;

extern const std::array<const char*, kAreaCount> AreaNames;  // display names (Shift_JIS)
extern const std::array<const char*, kAreaCount> AreaCodes;  // site path segment and cache folder
extern const std::array<const char*, kSlotCount> SlotCodes;  // "01" to "23"

// Display name of the area whose code equals Code exactly; empty when none does.
std::string AreaNameOf(const std::string& code);
// Index of the area whose code equals Code exactly; -1 when none does.
int AreaIndexOf(const std::string& code);

// The area file the parse stage leaves for an area in the temporary folder (which ends in a
// path delimiter): the area code and ".dat".
inline std::string AreaFileName(const std::string& tempFolder, const std::string& code) {
    return tempFolder + code + ".dat";
}

}  // namespace kestrel
