// The download window and where a page lives, on the listing site and in the page cache.
#pragma once

#include <string>

#include "base/datetime.h"

namespace kestrel {

constexpr int kWindowDays = 29;  // WindowStart to WindowStart + 28
constexpr int kKeptDays = 22;    // cache upkeep keeps WindowStart to WindowStart + 21

// The last Saturday strictly before the day of Today, as a whole day.
TDateTime WindowStartOf(TDateTime today);

// Base (ending in '/') + code + "/table/" + mmdd + slot + "tb.htm".
std::string PageAddress(const std::string& baseUrl, const std::string& code, TDateTime day,
                        const std::string& slot);
// DataDir + "\Cache\" + code.
std::string CacheFolder(const std::string& dataDir, const std::string& code);
// "kestrel" + mmdd + slot + "tb.htm": always 19 characters.
std::string CacheFileName(TDateTime day, const std::string& slot);
std::string CachePath(const std::string& dataDir, const std::string& code, TDateTime day,
                      const std::string& slot);

// Creates Path and any missing folders above it; false when it is still missing.
bool CreateFolders(const std::string& path);

}  // namespace kestrel
