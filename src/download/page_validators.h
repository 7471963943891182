// What a cached page's last full fetch said of it, kept beside it ("<page>.head") so the next
// run can ask the site whether it changed since, and tell whether the cached copy is still whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

struct PageValidators {
    int64_t lastModified = -1;  // the response's Last-Modified, seconds since 1970 UTC
    uint64_t length = 0;        // of the body as it was written to the cache
};

std::string ValidatorsPath(const std::string& pageFile);

// "Last-Modified: <HTTP date>\r\nContent-Length: <n>\r\n", and back; false for anything else.
std::string FormatPageValidators(const PageValidators& v);
bool ParsePageValidators(std::string_view text, PageValidators& v);

bool ReadPageValidators(const std::string& pageFile, PageValidators& v);
bool WritePageValidators(const std::string& pageFile, const PageValidators& v);
void RemovePageValidators(const std::string& pageFile);

}  // namespace kestrel
