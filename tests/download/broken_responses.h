// The listing site's responses that break HTTP/1.1's framing, which every client of both builds
// fails as a protocol error and the download stage judges at their first try, never trying them
// again; and heads under the bound, which are read as usual.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kestrel::testing {

struct SiteFault {
    const char* name;
    const char* rule;  // mode and numbers, as in the site's rule file
};

// Nine: one for each slot of a day.
inline const std::vector<SiteFault>& BrokenResponses() {
    static const std::vector<SiteFault> faults = {
        {"ChunkSizeNotHex", "badchunk"},
        {"ChunkSizeTooLarge", "hugechunk"},
        {"ChunkSizeNegative", "negchunk"},
        {"LengthNegative", "length-1"},
        {"LengthAWord", "lengthtext"},
        {"HeadOfManyLines", "bigheader 1024"},
        {"HeadOfOneLine", "longheader 1024"},
        // Over the bound of 64 KB, though under libcurl's own limits.
        {"HeadOverTheBound", "bigheader 100"},
        {"LineOverTheBound", "longheader 80"},
    };
    return faults;
}

inline const std::vector<SiteFault>& HeadsUnderTheBound() {
    static const std::vector<SiteFault> faults = {
        {"HeadUnderTheBound", "bigheader 48"},
        {"LineUnderTheBound", "longheader 48"},
    };
    return faults;
}

// The rule as the site's query asks for it: "bigheader 100" is "?fault=bigheader&a=100".
inline std::string FaultQuery(const std::string& rule) {
    std::istringstream words(rule);
    std::string mode;
    words >> mode;
    std::string query = "?fault=" + mode;
    const char* names[] = {"a", "b", "c"};
    int n = 0;
    for (std::string number; n < 3 && words >> number; ++n)
        query += "&" + std::string(names[n]) + "=" + number;
    return query;
}

}  // namespace kestrel::testing
