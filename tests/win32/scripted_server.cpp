/*
 * Listens on a loopback port and plays a fixed script to each client from one background thread,
 * one connection after another. The constructor has the port ready before the thread starts, so
 * url() can be used at once. The stop event cuts short the pauses and the held connection, and
 * closing the listener ends the accept.
 */
#include "scripted_server.h"

#include <ws2tcpip.h>

#include <stdexcept>

namespace kestrel::testing {

namespace {

struct WinsockStarted {
    WinsockStarted() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
    }
};

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Piece> script, End end)
    : script_(std::move(script)), end_(end), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // A function-local static, so Winsock is started once for all servers of the process.
    static WinsockStarted started;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, which lets the system pick a free one; getsockname then reads back which
    // it was.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        throw std::runtime_error("the test server cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    // The event is set first, so a thread busy with a client leaves its wait and then finds the
    // stop.
    SetEvent(stop_);
    closesocket(listener_);  // ends the accept
    thread_.join();
    CloseHandle(stop_);
}

std::string ScriptedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string ScriptedServer::lastRequest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRequest_;
}

std::string ScriptedServer::Head(const std::string& headers) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + headers + "\r\n";
}

std::vector<ScriptedServer::Piece> ScriptedServer::Trickle(const std::string& body, size_t each,
                                                           DWORD gapMs) {
    std::vector<Piece> pieces;
    // `each` must be above zero for the loop to advance. "abcde" by 2 gives "ab" at once, then
    // "cd" and "e" after a gap each.
    for (size_t at = 0; at < body.size(); at += each) {
        pieces.push_back({at == 0 ? 0 : gapMs, body.substr(at, each)});
    }
    return pieces;
}

void ScriptedServer::serve() {
    for (;;) {
        const SOCKET s = accept(listener_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;  // stopped
        ++connections_;
        answer(s);
        if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
    }
}

void ScriptedServer::answer(SOCKET s) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            closesocket(s);
            return;
        }
        request.append(buf, static_cast<size_t>(n));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastRequest_ = request;
    }
    bool sent = true;
    for (const Piece& p : script_) {
        // Stopping leaves `sent` true, but the event is manual-reset and stays set, so the Hold
        // below returns immediately.
        if (p.pauseMs && WaitForSingleObject(stop_, p.pauseMs) == WAIT_OBJECT_0) break;
        if (send(s, p.bytes.data(), static_cast<int>(p.bytes.size()), 0) < 0) {
            sent = false;
            break;
        }
    }
    if (sent && end_ == End::Hold) WaitForSingleObject(stop_, INFINITE);
    if (sent && end_ == End::Reset) {
        Sleep(100);  // let what was sent arrive before the reset
        // Lingering for zero seconds makes closesocket reset the connection instead of closing it
        // in order.
        linger hard = {1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    } else {
        shutdown(s, SD_SEND);
    }
    closesocket(s);
}

}  // namespace kestrel::testing
