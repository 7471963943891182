#include "platform/win32/winhttp_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/http_date.h"
#include "platform/http_response_reader.h"
#include "platform/services.h"
#include "platform/win32/socket_http.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

constexpr DWORD kBufferSize = 16384;

// What WinHTTP's callback thread shares with the request's thread (RequestRun) for one request
// handle. The callback frees it when the handle closes (a read may still land in `buffer` until
// then), so nobody waits for a close.
struct RequestContext {
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a step completed
    DWORD step = 0;                         // WINHTTP_CALLBACK_STATUS_* of the completed step
    DWORD bytes = 0;                        // of a completed read, or what a query found there
    DWORD error = 0;                        // of a failed step
    std::atomic<bool> serverClosed{false};  // a receive found the connection closed
    char buffer[kBufferSize];

    ~RequestContext() {
        if (done) CloseHandle(done);
    }
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* ctx = reinterpret_cast<RequestContext*>(context);
    if (!ctx) return;  // the session and connection handles carry no context
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            ctx->step = status;
            SetEvent(ctx->done);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            ctx->bytes = length >= sizeof(DWORD) ? *static_cast<DWORD*>(info) : 0;
            ctx->step = status;
            SetEvent(ctx->done);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            ctx->bytes = length;
            ctx->step = status;
            SetEvent(ctx->done);
            break;
        case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
            if (length >= sizeof(DWORD) && *static_cast<DWORD*>(info) == 0) {
                ctx->serverClosed.store(true);
            }
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            ctx->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
            ctx->step = status;
            SetEvent(ctx->done);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            delete ctx;  // the last call for this handle
            break;
        default:
            break;
    }
}

// A response header as text; empty when the response has none.
std::wstring Header(HINTERNET request, DWORD which) {
    wchar_t text[256];
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    return std::wstring(text, size / sizeof(wchar_t));
}

// The Content-Length of the response; false when it has none (or no usable one).
bool ContentLength(HINTERNET request, uint64_t& length) {
    const std::wstring text = Header(request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (text.empty() || text.size() > 18) return false;
    length = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        length = length * 10 + static_cast<uint64_t>(c - L'0');
    }
    return true;
}

// A header's value in ASCII; what is not ASCII reads as '?' (no number or date then).
std::string AsciiHeader(HINTERNET request, DWORD query) {
    std::string text;
    for (wchar_t c : Header(request, query)) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

long long RetryAfter(HINTERNET request) {
    return RetryAfterSeconds(AsciiHeader(request, WINHTTP_QUERY_RETRY_AFTER));
}

bool IsChunked(HINTERNET request) {
    std::wstring text = Header(request, WINHTTP_QUERY_TRANSFER_ENCODING);
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text.find(L"chunked") != std::wstring::npos;
}

// What in the head breaks the framing, as the socket reader would judge it; empty when nothing.
// (Under Wine a header line past 1459 bytes is cut to that, so only many lines are seen here;
// Windows refuses the head itself past WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE.)
std::string BrokenHead(HINTERNET request) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (size / sizeof(wchar_t) > kMaxResponseHeadBytes + 1) {
        return "the response head is over " + std::to_string(kMaxResponseHeadBytes) + " bytes";
    }
    bool seen = false;
    uint64_t first = 0;
    for (DWORD index = 0;;) {
        wchar_t text[256];
        DWORD bytes = sizeof text;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH,
                                 WINHTTP_HEADER_NAME_BY_INDEX, text, &bytes, &index)) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;  // no more of them
            return "an invalid Content-Length of more than 255 characters";
        }
        std::string value;
        for (DWORD i = 0; i < bytes / sizeof(wchar_t); ++i) {
            value += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        }
        uint64_t length = 0;
        if (!ReadContentLength(value, length) || (seen && length != first)) {
            return "an invalid Content-Length: \"" + value + "\"";
        }
        seen = true;
        first = length;
    }
    return {};
}

// Statuses whose response never has a body, whatever its headers say.
bool HasBody(DWORD status) { return status >= 200 && status != 204 && status != 304; }

// Errors of the connection itself, which a later try may not meet.
bool IsConnectionFault(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        // Wine's WinHTTP passes the socket's own error on.
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAECONNREFUSED:
        case WSAENETRESET:
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAETIMEDOUT:
            return true;
        default:
            return false;
    }
}

// WinHTTP's words for an answer it cannot read (an empty one, too) and for a head too large.
bool IsProtocolError(DWORD error) {
    return error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE ||
           error == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW;
}

std::string ErrorText(const char* call, DWORD error) {
    return std::string(call) + " failed (" + std::to_string(error) + ")";
}

// Body read but not yet taken by the caller, at most: the request's thread then waits.
constexpr size_t kMostUntaken = 1 << 20;

// What the caller of get() and the thread that runs the request share. The request's thread
// owns the WinHTTP handles; the caller only waits for what it reports, so an abort or a deadline
// ends get() at once, whatever WinHTTP is doing. (Under Wine a read of data at hand runs on the
// calling thread, and at a chunk's end it waits there for the next chunk to begin.)
struct Exchange {
    HANDLE news = CreateEventW(nullptr, FALSE, FALSE, nullptr);    // body, headers or the end
    HANDLE taken = CreateEventW(nullptr, FALSE, FALSE, nullptr);   // the caller took the body
    HANDLE givenUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the caller left
    std::mutex mutex;
    std::string body;  // read, not yet taken
    int status = 0;
    bool finished = false;
    HttpResult result;  // once finished

    ~Exchange() {
        for (HANDLE h : {news, taken, givenUp}) {
            if (h) CloseHandle(h);
        }
    }
    bool ready() const { return news && taken && givenUp; }
    bool left() const { return WaitForSingleObject(givenUp, 0) == WAIT_OBJECT_0; }

    // False when the caller has left.
    bool add(const char* data, DWORD size) {
        size_t untaken = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            body.append(data, size);
            untaken = body.size();
        }
        SetEvent(news);
        if (untaken <= kMostUntaken) return !left();
        HANDLE handles[2] = {givenUp, taken};
        return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
    }
    void setStatus(int s) {
        std::lock_guard<std::mutex> lock(mutex);
        status = s;
    }
    void finish(HttpResult r) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            result = std::move(r);
        }
        SetEvent(news);
    }
};

// One request, on its own thread from the sending to the closing of its handles.
class RequestRun {
  public:
    RequestRun(std::shared_ptr<Exchange> exchange, HINTERNET connection, HINTERNET request,
               RequestContext* ctx)
        : ex_(std::move(exchange)), connection_(connection), request_(request), ctx_(*ctx) {}

    void operator()() {
        ex_->finish(steps());
        // Cancels what is still running; the callback frees ctx once the handle is closed.
        WinHttpCloseHandle(request_);
        WinHttpCloseHandle(connection_);
    }

  private:
    // Waits for the step started last; false with the outcome set when the transfer ends here.
    bool step(DWORD expected) {
        HANDLE handles[2] = {ex_->givenUp, ctx_.done};  // the caller leaving wins
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            result_.outcome = HttpOutcome::Aborted;
            return false;
        }
        if (ctx_.step != expected) {
            // WinHTTP's own time-outs are the idle time the transfer started with.
            result_.outcome =
                ctx_.error == ERROR_WINHTTP_TIMEOUT ? HttpOutcome::TimedOut : HttpOutcome::Failed;
            result_.error = ErrorText("WinHTTP request", ctx_.error);
            result_.connectionFault = IsConnectionFault(ctx_.error);
            result_.protocolError = IsProtocolError(ctx_.error);
            return false;
        }
        return true;
    }
    HttpResult failed(const char* call) {
        const DWORD error = GetLastError();
        result_.outcome = HttpOutcome::Failed;
        result_.error = ErrorText(call, error);
        result_.connectionFault = IsConnectionFault(error);
        result_.protocolError = IsProtocolError(error);
        return result_;
    }

    HttpResult steps() {
        if (!WinHttpSendRequest(request_, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                0, 0, reinterpret_cast<DWORD_PTR>(&ctx_))) {
            return failed("WinHttpSendRequest");
        }
        if (!step(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE)) return result_;
        if (!WinHttpReceiveResponse(request_, nullptr)) return failed("WinHttpReceiveResponse");
        if (!step(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE)) return result_;
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        result_.status = static_cast<int>(status);
        result_.retryAfterSeconds = RetryAfter(request_);
        result_.lastModified =
            LastModifiedSeconds(AsciiHeader(request_, WINHTTP_QUERY_LAST_MODIFIED));
        ex_->setStatus(result_.status);
        if (std::string broken = BrokenHead(request_); !broken.empty()) {
            result_.outcome = HttpOutcome::Failed;
            result_.error = std::move(broken);
            result_.protocolError = true;
            return result_;
        }
        // Only what is there is read: a larger read does not complete until its buffer is full,
        // so a slow body would renew no deadline.
        for (;;) {
            if (!WinHttpQueryDataAvailable(request_, nullptr)) {
                return failed("WinHttpQueryDataAvailable");
            }
            if (!step(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE)) return result_;
            if (ctx_.bytes == 0) break;
            if (!WinHttpReadData(request_, ctx_.buffer, std::min(ctx_.bytes, kBufferSize),
                                 nullptr)) {
                return failed("WinHttpReadData");
            }
            if (!step(WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) return result_;
            if (ctx_.bytes == 0) break;
            if (!ex_->add(ctx_.buffer, ctx_.bytes)) {
                result_.outcome = HttpOutcome::Aborted;
                return result_;
            }
            result_.bodyBytes += ctx_.bytes;
        }
        // WinHTTP takes a connection the server closed too early for the body's end.
        uint64_t length = 0;
        const bool chunked = IsChunked(request_);
        if (HasBody(status) && !chunked && ContentLength(request_, length) &&
            result_.bodyBytes < length) {
            result_.error = "the connection closed after " + std::to_string(result_.bodyBytes) +
                            " of " + std::to_string(length) + " bytes";
            result_.connectionFault = true;
            return result_;
        }
        if (HasBody(status) && chunked && ctx_.serverClosed.load()) {
            result_.error = "the connection closed before the last chunk";
            result_.connectionFault = true;
            return result_;
        }
        result_.outcome = HttpOutcome::Completed;
        return result_;
    }

    std::shared_ptr<Exchange> ex_;
    HINTERNET connection_;
    HINTERNET request_;
    RequestContext& ctx_;
    HttpResult result_;
};

enum class Waited { News, Aborted, TimedOut };

// Transfers through WinHTTP, ended by the owner's abort event (which the owner resets).
class WinHttpTransfers {
  public:
    explicit WinHttpTransfers(HANDLE abort) : abort_(abort) {}
    ~WinHttpTransfers() {
        closeSession();  // a request still running keeps what it needs of it
    }
    WinHttpTransfers(const WinHttpTransfers&) = delete;
    WinHttpTransfers& operator=(const WinHttpTransfers&) = delete;

    void setProxy(const std::string& host, const std::string& port) {
        if (host == proxyHost_ && port == proxyPort_) return;
        proxyHost_ = host;
        proxyPort_ = port;
        closeSession();
    }

    HttpResult run(const HttpRequest& request, HttpTransfer& transfer) {
        HttpResult result;
        if (WaitForSingleObject(abort_, 0) == WAIT_OBJECT_0) {
            result.outcome = HttpOutcome::Aborted;
            return result;
        }
        return start(request, transfer);
    }

  private:
    void closeSession() {
        if (session_) WinHttpCloseHandle(session_);
        session_ = nullptr;
    }

    bool openSession(HttpResult& result) {
        if (session_) return true;
        if (proxyHost_.empty()) {
            session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        } else {
            // No bypass list: local addresses go through the proxy too.
            const std::wstring proxy =
                ToWide(proxyHost_ + ":" + (proxyPort_.empty() ? std::string("80") : proxyPort_));
            session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                   WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        }
        if (!session_) {
            result.error = ErrorText("WinHttpOpen", GetLastError());
            return false;
        }
        // Our deadline decides how long to wait (each request gets its own time-outs, below).
        WinHttpSetTimeouts(session_, 0, 0, 0, 0);
        if (WinHttpSetStatusCallback(session_, OnStatus,
                                     WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                         WINHTTP_CALLBACK_FLAG_HANDLES |
                                         WINHTTP_CALLBACK_FLAG_RECEIVE_RESPONSE,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK) {
            result.error = ErrorText("WinHttpSetStatusCallback", GetLastError());
            closeSession();
            return false;
        }
        return true;
    }

    // Until the request's thread has news, the deadline passes or abort() is called.
    Waited wait(Exchange& ex, HttpTransfer& transfer) {
        DWORD timeout = INFINITE;
        const uint64_t deadline = transfer.deadlineTickMs();
        if (deadline != 0) {
            const uint64_t now = Clk().tickMs();
            if (now >= deadline) return Waited::TimedOut;
            timeout = static_cast<DWORD>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
        }
        HANDLE handles[2] = {abort_, ex.news};  // an abort wins over news
        const DWORD w = WaitForMultipleObjects(2, handles, FALSE, timeout);
        if (w == WAIT_OBJECT_0 + 1) return Waited::News;
        if (w == WAIT_TIMEOUT) return Waited::TimedOut;
        return Waited::Aborted;
    }

    // Hands the body on as it comes, until the request ends or the caller stops waiting for it.
    HttpResult follow(Exchange& ex, HttpTransfer& transfer) {
        HttpResult result;
        uint64_t bytes = 0;
        std::string body;
        for (;;) {
            bool finished = false;
            {
                std::lock_guard<std::mutex> lock(ex.mutex);
                body.swap(ex.body);
                finished = ex.finished;
                if (finished) result = ex.result;
            }
            SetEvent(ex.taken);
            if (!body.empty() && !transfer.onData(body.data(), body.size())) {
                result.outcome = HttpOutcome::Aborted;
                finished = false;
            } else if (!finished) {
                bytes += body.size();
                body.clear();
                switch (wait(ex, transfer)) {
                    case Waited::News:
                        continue;
                    case Waited::Aborted:
                        result.outcome = HttpOutcome::Aborted;
                        break;
                    case Waited::TimedOut:
                        result.outcome = HttpOutcome::TimedOut;
                        break;
                }
            } else {
                bytes += body.size();
            }
            if (!finished) {
                SetEvent(ex.givenUp);
                std::lock_guard<std::mutex> lock(ex.mutex);
                result.status = ex.status;  // the headers may have come while we waited
            }
            result.bodyBytes = bytes;
            return result;
        }
    }

    HttpResult start(const HttpRequest& asked, HttpTransfer& transfer) {
        HttpResult result;
        if (!openSession(result)) return result;

        std::wstring wide = ToWide(asked.url);
        URL_COMPONENTS parts = {};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
            result.error = ErrorText("WinHttpCrackUrl", GetLastError());
            return result;
        }
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
            result.error = "not an http or https address";
            return result;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        auto ex = std::make_shared<Exchange>();
        if (!ex->ready()) {
            result.error = ErrorText("CreateEvent", GetLastError());
            return result;
        }
        HINTERNET connection = WinHttpConnect(session_, host.c_str(), parts.nPort, 0);
        if (!connection) {
            result.error = ErrorText("WinHttpConnect", GetLastError());
            return result;
        }
        HINTERNET request =
            WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
        if (!request) {
            result.error = ErrorText("WinHttpOpenRequest", GetLastError());
            WinHttpCloseHandle(connection);
            return result;
        }
        // A request given up on runs on until WinHTTP returns: with its own time-outs as long as
        // the idle time this transfer starts with, it ends too.
        if (const uint64_t deadline = transfer.deadlineTickMs(); deadline != 0) {
            const uint64_t now = Clk().tickMs();
            const int ms = static_cast<int>(
                std::clamp<uint64_t>(deadline > now ? deadline - now : 1, 1, 0x7FFFFFFF));
            WinHttpSetTimeouts(request, 0, ms, ms, ms);
        }
        // The session sends no User-Agent of its own; the request's fields go with every
        // redirect too.
        std::string fields;
        if (!asked.userAgent.empty()) fields += "User-Agent: " + asked.userAgent + "\r\n";
        if (asked.ifModifiedSince >= 0) {
            fields += "If-Modified-Since: " + FormatHttpDate(asked.ifModifiedSince) + "\r\n";
        }
        if (!fields.empty() &&
            !WinHttpAddRequestHeaders(request, ToWide(fields).c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
            result.error = ErrorText("WinHttpAddRequestHeaders", GetLastError());
            WinHttpCloseHandle(request);
            WinHttpCloseHandle(connection);
            return result;
        }
        // Windows refuses a larger head itself (its default, said here to be sure).
        DWORD mostHead = kMaxResponseHeadBytes;
        WinHttpSetOption(request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &mostHead,
                         sizeof mostHead);
        auto* ctx = new RequestContext;
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(ctx);
        if (!ctx->done ||
            !WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            result.error = ErrorText("WinHttpSetOption", GetLastError());
            WinHttpCloseHandle(request);
            WinHttpCloseHandle(connection);
            delete ctx;  // no callback knows it
            return result;
        }
        try {
            std::thread(RequestRun(ex, connection, request, ctx)).detach();
        } catch (const std::exception& e) {
            result.error = e.what();
            WinHttpCloseHandle(request);  // the callback frees ctx
            WinHttpCloseHandle(connection);
            return result;
        }
        return follow(*ex, transfer);
    }

    HANDLE abort_;
    HINTERNET session_ = nullptr;
    std::string proxyHost_, proxyPort_;
};

// http: addresses over a socket of its own (unless told otherwise), https: ones through WinHTTP;
// one abort event for both.
class Win32HttpClient : public HttpClient {
  public:
    explicit Win32HttpClient(bool socketForHttp)
        : abort_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          winhttp_(abort_),
          socketForHttp_(socketForHttp) {}
    ~Win32HttpClient() override {
        if (abort_) CloseHandle(abort_);
    }
    Win32HttpClient(const Win32HttpClient&) = delete;
    Win32HttpClient& operator=(const Win32HttpClient&) = delete;

    void setProxy(const std::string& host, const std::string& port) override {
        proxyHost_ = host;
        proxyPort_ = port;
        winhttp_.setProxy(host, port);
    }

    using HttpClient::get;
    HttpResult get(const HttpRequest& request, HttpTransfer& transfer) override {
        HttpResult result = route(request, transfer);
        ResetEvent(abort_);
        return result;
    }

    void abort() override { SetEvent(abort_); }

  private:
    HttpResult route(const HttpRequest& request, HttpTransfer& transfer) {
        if (!socketForHttp_ || !IsHttpAddress(request.url)) return winhttp_.run(request, transfer);
        if (WaitForSingleObject(abort_, 0) == WAIT_OBJECT_0) {
            HttpResult aborted;
            aborted.outcome = HttpOutcome::Aborted;
            return aborted;
        }
        SocketGetResult got = SocketGet(request, proxyHost_, proxyPort_, abort_, transfer);
        if (!got.redirect.empty()) {
            HttpRequest onward = request;
            onward.url = got.redirect;
            return winhttp_.run(onward, transfer);
        }
        return got.result;
    }

    HANDLE abort_;
    WinHttpTransfers winhttp_;
    const bool socketForHttp_;
    std::string proxyHost_, proxyPort_;
};

class Win32HttpFactory : public HttpClientFactory {
  public:
    explicit Win32HttpFactory(bool socketForHttp) : socketForHttp_(socketForHttp) {}
    std::unique_ptr<HttpClient> create() override {
        return std::make_unique<Win32HttpClient>(socketForHttp_);
    }

  private:
    const bool socketForHttp_;
};

}  // namespace

HttpClientFactory& WinHttpClients() {
    static Win32HttpFactory factory(true);
    return factory;
}

HttpClientFactory& WinHttpLibraryClients() {
    static Win32HttpFactory factory(false);
    return factory;
}

}  // namespace kestrel::platform
