// HTTP's dates (Last-Modified, If-Modified-Since) as seconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// "Sun, 06 Nov 1994 08:49:37 GMT", the form every sender must use.
std::string FormatHttpDate(int64_t unixSeconds);

// Any of the three forms a recipient must read: the one above, the obsolete RFC 850 form
// ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime's ("Sun Nov  6 08:49:37 1994"). False for
// anything else, and for dates before 1970 or past 9999.
bool ParseHttpDate(std::string_view text, int64_t& unixSeconds);

}  // namespace kestrel
