#include "platform/win32/winhttp_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <string>

#include "platform/services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

constexpr DWORD kBufferSize = 16384;

// What WinHTTP's callback thread shares with the calling thread for one request handle. The
// callback frees it when the handle closes (a read may still land in `buffer` until then), so
// the calling thread never waits for a close.
struct RequestContext {
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a step completed
    DWORD step = 0;   // WINHTTP_CALLBACK_STATUS_* of the completed step
    DWORD bytes = 0;  // of a completed read
    DWORD error = 0;  // of a failed step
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
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            ctx->bytes = length;
            ctx->step = status;
            SetEvent(ctx->done);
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

std::string ErrorText(const char* call, DWORD error) {
    return std::string(call) + " failed (" + std::to_string(error) + ")";
}

enum class Waited { Done, Aborted, TimedOut };

class WinHttpClient : public HttpClient {
  public:
    WinHttpClient() : abort_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~WinHttpClient() override {
        closeSession();
        if (abort_) CloseHandle(abort_);
    }
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    void setProxy(const std::string& host, const std::string& port) override {
        if (host == proxyHost_ && port == proxyPort_) return;
        proxyHost_ = host;
        proxyPort_ = port;
        closeSession();
    }

    HttpResult get(const std::string& url, HttpTransfer& transfer) override {
        HttpResult result = run(url, transfer);
        ResetEvent(abort_);
        return result;
    }

    void abort() override { SetEvent(abort_); }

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
        // Our idle deadline decides how long to wait, not WinHTTP's own time-outs.
        WinHttpSetTimeouts(session_, 0, 0, 0, 0);
        if (WinHttpSetStatusCallback(
                session_, OnStatus,
                WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                0) == WINHTTP_INVALID_STATUS_CALLBACK) {
            result.error = ErrorText("WinHttpSetStatusCallback", GetLastError());
            closeSession();
            return false;
        }
        return true;
    }

    // Until the step started last completes, the deadline passes or abort() is called.
    Waited wait(RequestContext& ctx, HttpTransfer& transfer) {
        for (;;) {
            DWORD timeout = INFINITE;
            const uint64_t deadline = transfer.deadlineTickMs();
            if (deadline != 0) {
                const uint64_t now = Clk().tickMs();
                if (now >= deadline) return Waited::TimedOut;
                timeout = static_cast<DWORD>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
            }
            HANDLE handles[2] = {abort_, ctx.done};  // an abort wins over a completion
            const DWORD w = WaitForMultipleObjects(2, handles, FALSE, timeout);
            if (w == WAIT_OBJECT_0) return Waited::Aborted;
            if (w == WAIT_OBJECT_0 + 1) return Waited::Done;
            if (w != WAIT_TIMEOUT) return Waited::Aborted;
        }
    }

    // Waits for the step; false with the outcome set when the transfer ends here.
    bool finish(RequestContext& ctx, HttpTransfer& transfer, HttpResult& result, DWORD expected) {
        switch (wait(ctx, transfer)) {
            case Waited::Aborted:
                result.outcome = HttpOutcome::Aborted;
                return false;
            case Waited::TimedOut:
                result.outcome = HttpOutcome::TimedOut;
                return false;
            case Waited::Done:
                break;
        }
        if (ctx.step != expected) {
            result.outcome = HttpOutcome::Failed;
            result.error = ErrorText("WinHTTP request", ctx.error);
            return false;
        }
        return true;
    }

    HttpResult transfer(HINTERNET request, RequestContext& ctx, HttpTransfer& transfer) {
        HttpResult result;
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                0, 0, reinterpret_cast<DWORD_PTR>(&ctx))) {
            result.error = ErrorText("WinHttpSendRequest", GetLastError());
            return result;
        }
        if (!finish(ctx, transfer, result, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE)) {
            return result;
        }
        if (!WinHttpReceiveResponse(request, nullptr)) {
            result.error = ErrorText("WinHttpReceiveResponse", GetLastError());
            return result;
        }
        if (!finish(ctx, transfer, result, WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE)) {
            return result;
        }
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        result.status = static_cast<int>(status);
        for (;;) {
            if (!WinHttpReadData(request, ctx.buffer, kBufferSize, nullptr)) {
                result.error = ErrorText("WinHttpReadData", GetLastError());
                return result;
            }
            if (!finish(ctx, transfer, result, WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) {
                return result;
            }
            if (ctx.bytes == 0) break;
            if (!transfer.onData(ctx.buffer, ctx.bytes)) {
                result.outcome = HttpOutcome::Aborted;
                return result;
            }
            result.bodyBytes += ctx.bytes;
        }
        result.outcome = HttpOutcome::Completed;
        return result;
    }

    HttpResult run(const std::string& url, HttpTransfer& transfer) {
        HttpResult result;
        if (WaitForSingleObject(abort_, 0) == WAIT_OBJECT_0) {
            result.outcome = HttpOutcome::Aborted;
            return result;
        }
        if (!openSession(result)) return result;

        std::wstring wide = ToWide(url);
        URL_COMPONENTS parts = {};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
            result.error = ErrorText("WinHttpCrackUrl", GetLastError());
            return result;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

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
        result = this->transfer(request, *ctx, transfer);
        // Cancels what is still running; the callback frees ctx once the handle is closed.
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
        return result;
    }

    HANDLE abort_;
    HINTERNET session_ = nullptr;
    std::string proxyHost_, proxyPort_;
};

class WinHttpFactory : public HttpClientFactory {
  public:
    std::unique_ptr<HttpClient> create() override { return std::make_unique<WinHttpClient>(); }
};

}  // namespace

HttpClientFactory& WinHttpClients() {
    static WinHttpFactory factory;
    return factory;
}

}  // namespace kestrel::platform
