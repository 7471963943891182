/*
 * Fetches an http address with GET over Winsock, directly or through a proxy. SocketGet splits the
 * address, then opens a Connection, sends the request and receives the response, in that order,
 * and starts again with a new Connection for each redirect it follows. Sockets are non-blocking,
 * and the waits go through WaitFor, where the abort event or the transfer's deadline can end them.
 * Connection writes into the HttpResult that SocketGet returns, so once one of its steps gives
 * false the outcome is already set. A redirect to https is handed back to the caller.
 */
#include "platform/win32/socket_http.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "base/http_date.h"
#include "base/sjis.h"
#include "platform/http_response_reader.h"
#include "platform/services.h"

namespace kestrel::platform {

namespace {

constexpr int kMostRedirects = 20;  // as libcurl is allowed in the native build
constexpr int kReadBytes = 16384;

bool StartWinsock() {
    // The static is initialised once, even when several threads come here together. A failure is
    // kept as well: later calls return false without another try.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Folds the case of s but not of prefix, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string SocketErrorText(const char* call, int error) {
    return std::string(call) + " failed (" + std::to_string(error) + ")";
}

// Errors of the connection itself, which a later try may not meet.
bool IsSocketFault(int error) {
    switch (error) {
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAECONNREFUSED:
        case WSAENETRESET:
        case WSAENETDOWN:
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAEHOSTDOWN:
        case WSAETIMEDOUT:
        // This and the next two are results of a name lookup; open() also starts with this one in
        // case the list of addresses is empty.
        case WSAHOST_NOT_FOUND:
        case WSATRY_AGAIN:
        case WSANO_DATA:
            return true;
        default:
            return false;
    }
}

// An http: address in its parts.
struct Address {
    // HostField knows an IPv6 literal by its colon and puts the brackets back.
    std::string host;  // without the brackets of an IPv6 literal
    int port = 80;
    std::string path;  // with the query; "/" at least
};

bool SplitAddress(const std::string& url, Address& out) {
    if (!IsHttpAddress(url)) return false;
    const size_t start = 7;  // "http://"
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string authority = url.substr(start, end - start);
    if (authority.find('@') != std::string::npos) return false;  // no user names in listings
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.rfind(':');
        // Without a colon the position is npos, and substr() then takes the whole authority as the
        // host.
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return false;
    out.port = 80;
    // A colon with nothing after it keeps port 80.
    if (!port.empty()) {
        // The fallback of -1 fails the range check below, so text that is no number is refused
        // like 0 or 65536.
        out.port = StrToIntDef(port, -1);
        if (out.port <= 0 || out.port > 65535) return false;
    }
    std::string path = url.substr(end);
    // A fragment is for the client and is not sent to the server.
    if (const size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    // As WinHTTP escapes them: blanks, controls and bytes past ASCII.
    static const char hex[] = "0123456789ABCDEF";
    // '%' passes unchanged, so escapes already in the address are not escaped twice. Byte 0x83
    // becomes "%83": the high four bits give 8, the low four give 3.
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F) {
            out.path += '%';
            out.path += hex[c >> 4];
            out.path += hex[c & 15];
        } else {
            out.path += static_cast<char>(c);
        }
    }
    return true;
}

std::string HostField(const Address& a) {
    const std::string host = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
    // Port 80 is the default of http and is left out; "host" and port 8080 give "host:8080".
    return a.port == 80 ? host : host + ":" + std::to_string(a.port);
}

// The address a Location points to, seen from `base`: absolute, without scheme, or relative.
std::string Resolve(const Address& base, const std::string& location) {
    // The scan stops at the first character a scheme cannot have, so the colon in "a/b:c" does not
    // make that a scheme.
    size_t scheme = 0;
    const auto schemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '-' || c == '.';
    };
    while (scheme < location.size() && schemeChar(location[scheme])) ++scheme;
    if (scheme > 0 && scheme < location.size() && location[scheme] == ':') {
        return location;  // an address of its own (maybe of another scheme)
    }
    // Must come before the test for a single slash, which "//host/x" would pass too.
    if (location.rfind("//", 0) == 0) return "http:" + location;
    const std::string origin = "http://" + HostField(base);
    if (!location.empty() && location.front() == '/') return origin + location;
    // The query goes first, since it may hold slashes: from "/a/b?x=1/2" the directory is "/a/",
    // and "c" resolves to "/a/c".
    std::string dir = base.path.substr(0, base.path.find_first_of('?'));
    dir.resize(dir.rfind('/') + 1);
    return origin + dir + location;
}

bool IsRedirect(int status) {
    // 304 is not among them: it is the answer to If-Modified-Since and ends the request.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

enum class SocketWaited { Ready, Aborted, TimedOut };

// Until `ready` is set, the transfer's deadline passes or `abort` is set, whichever is first.
SocketWaited WaitFor(HANDLE ready, HANDLE abort, HttpTransfer& transfer) {
    DWORD timeout = INFINITE;
    // A deadline of 0 means none, and the wait is then limited by the events alone.
    if (const uint64_t deadline = transfer.deadlineTickMs(); deadline != 0) {
        const uint64_t now = Clk().tickMs();
        // Tested before the subtraction below, which is unsigned and would wrap for a deadline
        // already past.
        if (now >= deadline) return SocketWaited::TimedOut;
        // Capped so that a far deadline neither loses bits in the DWORD nor equals INFINITE
        // (0xFFFFFFFF).
        timeout = static_cast<DWORD>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
    }
    HANDLE handles[2] = {abort, ready};  // an abort wins
    switch (WaitForMultipleObjects(2, handles, FALSE, timeout)) {
        // With both events set, the call reports the lower index, so this case means that the
        // abort was not set.
        case WAIT_OBJECT_0 + 1:
            return SocketWaited::Ready;
        case WAIT_TIMEOUT:
            return SocketWaited::TimedOut;
        // Takes in a wait that failed as well as the abort event.
        default:
            return SocketWaited::Aborted;
    }
}

// A name lookup on a thread of its own, which a caller that stops waiting leaves to end alone.
struct Lookup {
    // Manual reset: once the lookup has finished, the event stays set.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ADDRINFOA* list = nullptr;
    int error = 0;
    // Runs on whichever thread lets go of the last shared pointer, the waiting one or the lookup's
    // own.
    ~Lookup() {
        if (list) freeaddrinfo(list);
        if (done) CloseHandle(done);
    }
};

// One socket for one request. It keeps references to the transfer and the result, so both must
// outlive it.
class Connection {
  public:
    Connection(HANDLE abort, HttpTransfer& transfer, HttpResult& result)
        : abort_(abort), transfer_(transfer), result_(result) {}
    ~Connection() {
        close();
        if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False with the outcome set when no connection came.
    bool open(const std::string& host, int port) {
        // The event was made with the object, and a constructor cannot return a failure, so it is
        // checked here.
        if (event_ == WSA_INVALID_EVENT) return fail("WSACreateEvent", WSAGetLastError());
        std::shared_ptr<Lookup> lookup;
        if (!resolve(host, port, lookup)) return false;
        int error = WSAHOST_NOT_FOUND;
        for (ADDRINFOA* a = lookup->list; a; a = a->ai_next) {
            // Drops the socket of the address tried before; the event is used again for the next
            // one.
            close();
            socket_ = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (socket_ == INVALID_SOCKET) {
                error = WSAGetLastError();
                continue;
            }
            // Non-blocking from here on; every wait is for the event.
            if (WSAEventSelect(socket_, event_, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
                return fail("WSAEventSelect", WSAGetLastError());
            }
            if (connect(socket_, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return true;
            error = WSAGetLastError();
            // WSAEWOULDBLOCK means that the connection is under way; other errors move on to the
            // next address.
            if (error != WSAEWOULDBLOCK) continue;
            for (;;) {
                WSANETWORKEVENTS events{};
                // An abort or a passed deadline ends the whole transfer, so the remaining
                // addresses are not tried.
                if (!await(events)) return false;
                if (events.lNetworkEvents & FD_CONNECT) {
                    // The result of the attempt is in this code, not in WSAGetLastError(); 0 means
                    // connected.
                    error = events.iErrorCode[FD_CONNECT_BIT];
                    break;
                }
            }
            if (error == 0) return true;
        }
        close();
        // Reports the error of the last address tried.
        return fail("connect", error);
    }

    bool send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n =
                ::send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n > 0) {
                // send() may take just part of the bytes; the next round goes on after them.
                sent += static_cast<size_t>(n);
                continue;
            }
            const int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) return fail("send", error);
            WSANETWORKEVENTS events{};
            // Whatever event ends the wait, the loop simply tries to send again; if there is still
            // no room, it comes back here.
            if (!await(events)) return false;
        }
        return true;
    }

    // Reads until the response is whole, breaks or is cut short, until the head of a redirect
    // (whose body nobody wants), or until the transfer ends. True for a whole response or a
    // redirect's head; else false with the outcome set.
    bool receive(HttpResponseReader& reader) {
        using State = HttpResponseReader::State;
        // Needs a Location as well: a 302 without one is read to its end and passed on like an
        // ordinary page.
        const auto redirected = [&reader] {
            return reader.headRead() && IsRedirect(reader.status()) &&
                   !reader.header("Location").empty();
        };
        const auto take = [&](const char* data, size_t size) {
            // Accepts the bytes of a redirect's body without passing them on or counting them, so
            // the transfer sees the body of the final page alone.
            if (redirected()) return true;
            if (!transfer_.onData(data, size)) return false;
            result_.bodyBytes += size;
            return true;
        };
        const auto enough = [&] {
            const State s = reader.state();
            return s == State::Done || s == State::Broken || s == State::Refused || redirected();
        };
        char buffer[kReadBytes];
        // Kept across rounds, since FD_CLOSE is not reported a second time.
        bool closeSeen = false;  // what is left to read is in the socket already
        int closeError = 0;
        for (;;) {
            bool closed = false;
            // Empties the socket before waiting again, and stops as soon as the reader needs no
            // more.
            while (!enough()) {
                const int n = recv(socket_, buffer, sizeof buffer, 0);
                if (n > 0) {
                    reader.read(buffer, static_cast<size_t>(n), take);
                    noteHead(reader);  // also for a transfer that ends while its body comes
                    continue;
                }
                if (n == 0) {
                    closed = true;
                    break;
                }
                const int error = WSAGetLastError();
                if (error != WSAEWOULDBLOCK) return fail("recv", error);
                // An error that came with the close is held back until the bytes received before
                // it have been read.
                if (closeError != 0) return fail("recv", closeError);
                // Nothing left to read means the end once the close has been seen; before that it
                // just means that more may come.
                closed = closeSeen;
                break;
            }
            // A body without a stated length ends with the connection, so the reader has to hear
            // of the close before judge() looks at its state.
            if (!enough() && closed) reader.close();
            if (enough() || closed) return judge(reader, redirected());
            WSANETWORKEVENTS events{};
            if (!await(events)) return false;
            if (events.lNetworkEvents & FD_CLOSE) {
                closeSeen = true;
                closeError = events.iErrorCode[FD_CLOSE_BIT];
            }
        }
    }

  private:
    // Tries the host as a numeric address on this thread, which needs no name server, and starts a
    // thread only for a name.
    bool resolve(const std::string& host, int port, std::shared_ptr<Lookup>& lookup) {
        lookup = std::make_shared<Lookup>();
        if (!lookup->done) return fail("CreateEvent", static_cast<int>(GetLastError()));
        const std::string service = std::to_string(port);
        ADDRINFOA hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_NUMERICHOST;
        if (getaddrinfo(host.c_str(), service.c_str(), &hints, &lookup->list) == 0) return true;
        // The destructor frees whatever list is set, so it is cleared after the failed call.
        lookup->list = nullptr;
        // A name: a slow lookup must not hold up an abort or the deadline.
        hints.ai_flags = 0;
        try {
            // Everything is captured by value, because resolve() may return on an abort while
            // getaddrinfo() still runs. The shared pointer keeps the Lookup and its event alive
            // until the thread is done.
            std::thread([lookup, host, service, hints] {
                ADDRINFOA* list = nullptr;
                lookup->error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
                lookup->list = lookup->error == 0 ? list : nullptr;
                // Set last: the waiting thread reads error and list after this event, with no
                // other lock between the two.
                SetEvent(lookup->done);
            }).detach();
        } catch (const std::exception& e) {
            // std::thread throws when the system cannot start one; the exception becomes a failed
            // transfer.
            result_.outcome = HttpOutcome::Failed;
            result_.error = e.what();
            return false;
        }
        // After a false return the lookup's fields still belong to the thread and must not be
        // read.
        if (!wait(lookup->done)) return false;
        if (lookup->error != 0) return fail("getaddrinfo", lookup->error);
        return true;
    }

    // Until `ready` is set; false with the outcome set when the abort or the deadline comes first.
    bool wait(HANDLE ready) {
        switch (WaitFor(ready, abort_, transfer_)) {
            case SocketWaited::Ready:
                return true;
            case SocketWaited::Aborted:
                result_.outcome = HttpOutcome::Aborted;
                return false;
            case SocketWaited::TimedOut:
                result_.outcome = HttpOutcome::TimedOut;
                return false;
        }
        return false;
    }

    // Waits for the socket's next events; false with the outcome set when the transfer ends.
    bool await(WSANETWORKEVENTS& events) {
        if (!wait(event_)) return false;
        // Resets the event; what is not reported again is read at once.
        if (WSAEnumNetworkEvents(socket_, event_, &events) != 0) {
            return fail("WSAEnumNetworkEvents", WSAGetLastError());
        }
        return true;
    }

    void noteHead(const HttpResponseReader& reader) {
        // A status of 0 means that the head has not been noted yet, so later blocks of the body do
        // not parse the fields again.
        if (!reader.headRead() || result_.status != 0) return;
        result_.status = reader.status();
        result_.retryAfterSeconds = RetryAfterSeconds(reader.header("Retry-After"));
    }

    // Turns the reader's final state into the outcome. A true return means that SocketGet may look
    // at the head for a redirect.
    bool judge(const HttpResponseReader& reader, bool redirected) {
        using State = HttpResponseReader::State;
        noteHead(reader);
        if (!reader.headRead()) result_.status = reader.status();
        switch (reader.state()) {
            case State::Done:
                result_.outcome = HttpOutcome::Completed;
                result_.lastModified = LastModifiedSeconds(reader.header("Last-Modified"));
                return true;
            case State::Refused:
                result_.outcome = HttpOutcome::Aborted;
                return false;
            case State::Broken:
                result_.outcome = HttpOutcome::Failed;
                result_.error = reader.error();
                // Marks a malformed response, as opposed to connectionFault below for one that was
                // cut off.
                result_.protocolError = true;
                return false;
            case State::Head:
            case State::Body:
                break;
        }
        // Leaves the outcome unset, since SocketGet replaces the result before the next request.
        if (redirected) return true;
        // The connection ended short of the whole response.
        result_.outcome = HttpOutcome::Failed;
        result_.error = reader.error();
        result_.connectionFault = true;
        return false;
    }

    // Returns false in every case, so that callers can report an error and leave in one statement.
    bool fail(const char* call, int error) {
        result_.outcome = HttpOutcome::Failed;
        result_.error = SocketErrorText(call, error);
        result_.connectionFault = IsSocketFault(error);
        return false;
    }

    void close() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        // Makes a second call harmless: open() closes between addresses and the destructor closes
        // again.
        socket_ = INVALID_SOCKET;
    }

    HANDLE abort_;
    HttpTransfer& transfer_;
    HttpResult& result_;
    SOCKET socket_ = INVALID_SOCKET;
    WSAEVENT event_ = WSACreateEvent();
};

}  // namespace

bool IsHttpAddress(const std::string& url) { return StartsWithNoCase(url, "http://"); }

SocketGetResult SocketGet(const HttpRequest& request, const std::string& proxyHost,
                          const std::string& proxyPort, HANDLE abort, HttpTransfer& transfer) {
    SocketGetResult out;
    // Refers into out, so what Connection writes here is what the caller gets.
    HttpResult& result = out.result;
    if (!StartWinsock()) {
        result.error = "WSAStartup failed";
        return out;
    }
    std::string current = request.url;
    // The fields WinHTTP sends, the request's own, and no others; no connection is kept for
    // another page.
    std::string fields = "\r\nConnection: close\r\n";
    // The text starts with the line end of the Host field, and each field closes its own line; the
    // extra line end added when sending makes the blank line that ends the head.
    if (!request.userAgent.empty()) fields += "User-Agent: " + request.userAgent + "\r\n";
    // A negative time means that the request is unconditional.
    if (request.ifModifiedSince >= 0) {
        fields += "If-Modified-Since: " + FormatHttpDate(request.ifModifiedSince) + "\r\n";
    }
    for (int redirects = 0;; ++redirects) {
        Address address;
        if (!SplitAddress(current, address)) {
            result = HttpResult{};
            // Reached for the first address as well as for a redirect; the caller finds the https
            // address in out.redirect.
            if (StartsWithNoCase(current, "https://")) {
                out.redirect = current;
            } else {
                result.error = "not an http or https address";
            }
            return out;
        }
        // The request after the 20th redirect is still sent; the 21st redirect ends here.
        if (redirects > kMostRedirects) {
            result = HttpResult{};
            result.error = "more than " + std::to_string(kMostRedirects) + " redirects";
            return out;
        }
        // Each request needs a cleared result: with the redirect's status left in it, noteHead()
        // would skip the head of the next response.
        result = HttpResult{};
        // Lives for one round of the loop, so the old socket is closed before the next address is
        // opened.
        Connection connection(abort, transfer, result);
        const bool proxied = !proxyHost.empty();
        const bool opened =
            proxied
                ? connection.open(proxyHost, StrToIntDef(proxyPort.empty() ? "80" : proxyPort, 80))
                : connection.open(address.host, address.port);
        if (!opened) return out;
        // A proxy needs the absolute address to know where to go; a server gets just the path.
        // Host names the target in both cases.
        const std::string target =
            proxied ? "http://" + HostField(address) + address.path : address.path;
        if (!connection.send("GET " + target + " HTTP/1.1\r\nHost: " + HostField(address) + fields +
                             "\r\n")) {
            return out;
        }
        HttpResponseReader reader;
        if (!connection.receive(reader)) return out;
        const std::string location = reader.header("Location");
        if (!IsRedirect(reader.status()) || location.empty()) return out;
        // Resolved against the address just asked, not the first one, so a chain of relative
        // redirects works.
        current = Resolve(address, location);
    }
}

}  // namespace kestrel::platform
