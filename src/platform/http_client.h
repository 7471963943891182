// HTTP GET for the download workers: one transfer at a time per client, the body handed over
// chunk by chunk, a deadline the caller moves, and abort from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel::platform {

// The caller's side of one transfer. Both calls come on the thread that runs get().
class HttpTransfer {
  public:
    virtual ~HttpTransfer() = default;
    // A chunk of the document body; false ends the transfer as aborted.
    virtual bool onData(const char* data, size_t size) = 0;
    // The tick (Clock::tickMs) at which the transfer is cut off, or 0 for none. Asked again after
    // every event, so onData may move it.
    virtual uint64_t deadlineTickMs() = 0;
};

// A response head (its status line and header lines with their line ends, and the empty line)
// larger than this breaks the framing: WinHTTP's own default, and under libcurl's limits of
// 100 KB a line and 300 KB in all, so that every client refuses the same heads.
constexpr size_t kMaxResponseHeadBytes = 64 * 1024;

// What a GET asks beyond its address.
struct HttpRequest {
    std::string url;
    std::string userAgent;         // the User-Agent field, no control bytes; empty: none is sent
    int64_t ifModifiedSince = -1;  // seconds since 1970 UTC for If-Modified-Since; -1: none
};

enum class HttpOutcome {
    Completed,  // a whole response arrived (whatever its status)
    Failed,     // no connection, a broken connection, a body short of its length or last chunk,
                // a protocol error or an address that is not http or https
    Aborted,    // abort() or onData() returning false
    TimedOut,   // the deadline passed
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;          // final status after redirects; 0 when none arrived
    uint64_t bodyBytes = 0;  // document body bytes handed to onData
    std::string error;       // the library's words, for diagnostics only
    // Failed only: no connection could be made, or it was reset or closed before the whole
    // response had come (a fault that may pass), rather than an address or protocol error.
    bool connectionFault = false;
    // Failed only: the response broke HTTP/1.1's framing (a chunk size that is no hex number or
    // too large, a Content-Length that is no number, a head over kMaxResponseHeadBytes). The
    // server would answer so again; never together with connectionFault.
    bool protocolError = false;
    // The final response's Retry-After in whole seconds; -1 when it has none in seconds.
    long long retryAfterSeconds = -1;
    // The final response's Last-Modified in seconds since 1970 UTC; -1 when it has none that
    // reads as an HTTP date.
    int64_t lastModified = -1;
};

// The seconds of a Last-Modified value, or -1 (one rule for every client).
int64_t LastModifiedSeconds(std::string_view value);

// A Retry-After value in seconds ("120", blanks around it allowed); -1 for anything else (the
// date form, say). Very large numbers are capped, not wrapped.
long long RetryAfterSeconds(std::string_view value);

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // An empty host means a direct connection (also when the environment names a proxy).
    virtual void setProxy(const std::string& host, const std::string& port) = 0;
    // Synchronous GET with the library's default request headers and the request's own fields;
    // redirects are followed (with the same fields).
    virtual HttpResult get(const HttpRequest& request, HttpTransfer& transfer) = 0;
    HttpResult get(const std::string& url, HttpTransfer& transfer) {
        HttpRequest request;
        request.url = url;
        return get(request, transfer);
    }
    // From any thread: ends the transfer in progress as Aborted; when none is in progress, the
    // next get() ends so at once.
    virtual void abort() = 0;
};

class HttpClientFactory {
  public:
    virtual ~HttpClientFactory() = default;
    // Called on the thread that will use the client.
    virtual std::unique_ptr<HttpClient> create() = 0;
};

}  // namespace kestrel::platform
