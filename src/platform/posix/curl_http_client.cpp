#include "platform/posix/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/http_date.h"
#include "base/sjis.h"
#include "platform/http_response_reader.h"
#include "platform/services.h"

namespace kestrel::platform {

namespace {

constexpr long kMaxRedirects = 20;
constexpr uint64_t kLongestPollMs = 1000;

struct WriteContext {
    HttpTransfer* transfer = nullptr;
    uint64_t bytes = 0;
    bool refused = false;  // onData asked to stop
};

// The heads as they come (those of redirects and interim answers too): checked against what
// kestrel.exe's own reader refuses, where libcurl is more lenient or its limits are higher.
struct HeadContext {
    size_t bytes = 0;  // of the head coming
    bool ended = false;
    bool hasLength = false;
    uint64_t length = 0;
    std::string broken;        // why the transfer was ended for a protocol error
    std::string lastModified;  // the value, as it came
};

// The value of a header line whose name is `name` (lower case, with its colon); false for
// another line.
bool FieldValue(std::string_view line, std::string_view name, std::string_view& value) {
    if (line.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    value = line.substr(name.size());
    return true;
}

size_t ReadHeadLine(char* data, size_t size, size_t count, void* user) {
    auto* head = static_cast<HeadContext*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") *head = HeadContext{};  // a new response's status line
    head->bytes += n;
    if (head->bytes > kMaxResponseHeadBytes) {
        head->broken =
            "the response head is over " + std::to_string(kMaxResponseHeadBytes) + " bytes";
        return 0;  // curl ends the transfer with a write error
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) head->ended = true;
    std::string_view value;
    if (FieldValue(line, "content-length:", value)) {
        uint64_t length = 0;
        if (!ReadContentLength(value, length) || (head->hasLength && length != head->length)) {
            head->broken = "an invalid Content-Length: \"" + std::string(value) + "\"";
            return 0;
        }
        head->hasLength = true;
        head->length = length;
    } else if (FieldValue(line, "last-modified:", value)) {
        head->lastModified = std::string(value);
    }
    return n;
}

// libcurl's own refusals of a response that breaks HTTP/1.1's framing. Its chunk decoder reports
// a bad chunk size as a receive error, as a reset is, but without the system's error number.
bool IsProtocolError(CURLcode code, long osErrno, const std::string& words, bool connected,
                     bool headEnded) {
    switch (code) {
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return true;
        case CURLE_RECV_ERROR:
            return osErrno == 0 && (words.find("chunk") != std::string::npos ||
                                    words.find("header") != std::string::npos);
        case CURLE_UNSUPPORTED_PROTOCOL:  // an answer that is not HTTP/1.x, not a scheme
            return connected;
        case CURLE_OUT_OF_MEMORY:  // a header line past libcurl's 100 KB, over our bound too
            return connected && !headEnded;
        default:
#if LIBCURL_VERSION_NUM >= 0x080600
            if (code == CURLE_TOO_LARGE) return connected && !headEnded;
#endif
            return false;
    }
}

// Errors of the connection itself, which a later try may not meet.
bool IsConnectionFault(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:  // closed short of the length
        case CURLE_GOT_NOTHING:
            return true;
        default:
            return false;
    }
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<WriteContext*>(user);
    const size_t n = size * count;
    if (n == 0) return 0;
    if (!ctx->transfer->onData(data, n)) {
        ctx->refused = true;
        return 0;  // curl ends the transfer with a write error
    }
    ctx->bytes += n;
    return n;
}

class CurlHttpClient : public HttpClient {
  public:
    CurlHttpClient() : multi_(curl_multi_init()), easy_(curl_easy_init()) {}
    ~CurlHttpClient() override {
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
    }
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void setProxy(const std::string& host, const std::string& port) override {
        proxyHost_ = host;
        proxyPort_ = port;
    }

    using HttpClient::get;
    HttpResult get(const HttpRequest& request, HttpTransfer& transfer) override {
        HttpResult result = run(request, transfer);
        if (fields_) curl_slist_free_all(fields_);
        fields_ = nullptr;
        aborted_.store(false);
        return result;
    }

    void abort() override {
        aborted_.store(true);
        if (multi_) curl_multi_wakeup(multi_);
    }

  private:
    void configure(const HttpRequest& request, WriteContext& ctx, HeadContext& head) {
        curl_easy_reset(easy_);
        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        // libcurl sends no User-Agent unless told. The condition goes as a field of its own:
        // CURLOPT_TIMECONDITION would also drop the body of a 200 whose date seems old.
        if (!request.userAgent.empty()) {
            curl_easy_setopt(easy_, CURLOPT_USERAGENT, request.userAgent.c_str());
        }
        if (request.ifModifiedSince >= 0) {
            const std::string field =
                "If-Modified-Since: " + FormatHttpDate(request.ifModifiedSince);
            fields_ = curl_slist_append(nullptr, field.c_str());
            if (fields_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, fields_);
        }
        // The listing site's pages only: no file:// or other scheme curl knows, not even by way
        // of a redirect.
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &ctx);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, ReadHeadLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &head);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
        // Our settings, not the environment's http_proxy and no_proxy, decide the route.
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
        if (proxyHost_.empty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        } else {
            int port = StrToIntDef(proxyPort_, 80);
            curl_easy_setopt(easy_, CURLOPT_PROXY, proxyHost_.c_str());
            curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
            curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(port > 0 ? port : 80));
        }
    }

    HttpResult run(const HttpRequest& request, HttpTransfer& transfer) {
        HttpResult result;
        if (!multi_ || !easy_) {
            result.error = "curl could not be initialised";
            return result;
        }
        WriteContext ctx;
        ctx.transfer = &transfer;
        HeadContext head;
        error_[0] = '\0';
        configure(request, ctx, head);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            result.error = "curl_multi_add_handle failed";
            return result;
        }

        bool done = false;
        CURLcode code = CURLE_OK;
        for (;;) {
            if (aborted_.load()) {
                result.outcome = HttpOutcome::Aborted;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                result.error = "curl_multi_perform failed";
                break;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    code = msg->data.result;
                }
            }
            if (ctx.refused) {
                result.outcome = HttpOutcome::Aborted;
                break;
            }
            if (done || running == 0) break;

            const uint64_t deadline = transfer.deadlineTickMs();
            const uint64_t now = Clk().tickMs();
            if (deadline != 0 && now >= deadline) {
                result.outcome = HttpOutcome::TimedOut;
                break;
            }
            uint64_t wait = kLongestPollMs;
            if (deadline != 0) wait = std::min(wait, deadline - now);
            // Returns on socket activity, curl's own timers, the wait's end or abort().
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
        }

        if (done && !ctx.refused && !aborted_.load()) {
            if (code == CURLE_OK && head.ended) {
                result.outcome = HttpOutcome::Completed;
                result.lastModified = LastModifiedSeconds(head.lastModified);
            } else if (code == CURLE_OK) {
                // libcurl takes a head the server closed halfway for a whole answer.
                result.outcome = HttpOutcome::Failed;
                result.error = "the connection closed inside the head";
                result.connectionFault = true;
            } else {
                result.outcome = HttpOutcome::Failed;
                result.error = error_[0] ? error_ : curl_easy_strerror(code);
                long osErrno = 0;
                curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
                char* ip = nullptr;
                curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &ip);
                const bool connected = ip && *ip;
                if (!head.broken.empty()) {
                    result.error = head.broken;
                    result.protocolError = true;
                } else {
                    result.protocolError =
                        IsProtocolError(code, osErrno, result.error, connected, head.ended);
                }
                result.connectionFault = !result.protocolError && IsConnectionFault(code);
            }
        } else if (done && aborted_.load()) {
            result.outcome = HttpOutcome::Aborted;
        }
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        result.bodyBytes = ctx.bytes;
        result.retryAfterSeconds = RetryAfter();
        curl_multi_remove_handle(multi_, easy_);
        return result;
    }

    // Of the last response (after redirects).
    long long RetryAfter() {
        curl_header* header = nullptr;
        if (curl_easy_header(easy_, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
            !header || !header->value) {
            return -1;
        }
        return RetryAfterSeconds(header->value);
    }

    CURLM* multi_;
    CURL* easy_;
    curl_slist* fields_ = nullptr;  // the request's own fields, while it runs
    std::atomic<bool> aborted_{false};
    std::string proxyHost_, proxyPort_;
    char error_[CURL_ERROR_SIZE] = {};
};

class CurlFactory : public HttpClientFactory {
  public:
    std::unique_ptr<HttpClient> create() override {
        // curl_global_init is not safe to race with itself.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        return std::make_unique<CurlHttpClient>();
    }
};

}  // namespace

HttpClientFactory& CurlHttpClients() {
    static CurlFactory factory;
    return factory;
}

}  // namespace kestrel::platform
