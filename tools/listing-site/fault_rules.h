// Faults the site plays for chosen pages, from a rule file (re-read when it changes) or from the
// query of a request. A rule line: a glob over the path without its leading '/', the mode and its
// numbers, and "for N" to play the fault to a page's first N requests only and serve it after,
// for example
//   tokyo/table/0105*tb.htm  404
//   */table/010523tb.htm     stall 30000
//   */table/010601tb.htm     503 for 2
// '#' starts a comment. The first matching rule wins.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace listing {

enum class FaultMode {
    None,
    NotFound,     // 404 with a short body
    Forbidden,    // 403 with a short body, as a site answers a client it has blocked
    Touched,      // the page as it is, its Last-Modified `a` s (default 86400) later
    ServerError,  // 500 with a body over 300 bytes
    Short,        // 200 with a body under 300 bytes
    File,         // 200 with the bytes of the file `file` (a page written by hand)
    Late404,      // nothing for `a` ms (default 3000), then a 404 with a short body
    Stall,    // the headers, then nothing for `a` ms (default 60000), then the connection closes
    Drip,     // the page `a` bytes (default 64) at a time, `b` ms apart (default 100)
    Reset,    // the headers and `a` bytes (default half the page), then a connection reset
    Endless,  // 200 without a length, the page's rows over and over until the client leaves
    Trickle,  // the page `a` bytes (default 1) every `b` ms (default 1000); after `c` ms (default
              // never) the rest at once
    Huge,     // a whole, valid page of about `a` MB (default 8): its rows repeated
    Cut,      // the length of the whole page, `a` bytes (default half), then a normal close
    CutChunked,   // chunked, `a` bytes (default half), then a normal close without the last chunk
    Unavailable,  // 503 with a body over 300 bytes; `a`: a Retry-After in seconds
    TooManyRequests,  // 429 with a body over 300 bytes; `a`: a Retry-After in seconds
    NoColumn,         // the whole page without the column of channel `a` (default 0) of the area
    // Responses that break HTTP/1.1's framing, each followed by the page and a normal close:
    BadChunk,        // chunked, `a` bytes (default half) in a chunk, then the size line "zz"
    HugeChunk,       // the same with the size line "ffffffffffffffff"
    NegChunk,        // the same with the size line "-5"
    LengthMinusOne,  // "Content-Length: -1"
    LengthText,      // "Content-Length: unknown"
    BigHeader,       // `a` KB (default 1024) of header lines of 1 KB each before the page
    LongHeader,      // one header line of `a` KB (default 1024) before the page
};

struct Fault {
    FaultMode mode = FaultMode::None;
    long a = -1;  // -1: the mode's default
    long b = -1;
    long c = -1;
    std::string file;  // of File
    long times = -1;   // played to the first `times` requests of a page, then it is served; -1: all
};

// How many requests each page has had, for faults played a number of times.
class RequestCounts {
  public:
    // The requests of `key` before this one.
    long next(const std::string& key);
    void clear();

  private:
    std::mutex mutex_;
    std::map<std::string, long> counts_;
};

// The fault for this request of `path`: none once a fault played a number of times is used up.
Fault Played(const Fault& fault, const std::string& path, RequestCounts& counts);

// "404", "403", "touched", "500", "503", "429", "short", "stall", "drip", "reset", "endless",
// "trickle", "huge", "cut", "cutchunked", "file", "late404", "nocolumn", "badchunk", "hugechunk",
// "negchunk", "length-1", "lengthtext", "bigheader", "longheader"; nullopt when unknown.
std::optional<FaultMode> ParseFaultMode(const std::string& word);
const char* FaultName(FaultMode mode);

class FaultRules {
  public:
    explicit FaultRules(std::string file = {}) : file_(std::move(file)) {}
    Fault match(const std::string& path);

  private:
    struct Rule {
        std::string glob;
        Fault fault;
    };
    void reloadIfChanged();

    std::string file_;
    std::mutex mutex_;
    long long stamp_ = -1;
    std::vector<Rule> rules_;
    RequestCounts counts_;  // started afresh with every new rule file
};

}  // namespace listing
