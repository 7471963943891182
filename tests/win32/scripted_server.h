// A small HTTP server on 127.0.0.1 for the WinHTTP client's tests: every connection reads one
// request and is answered by the same script of pieces, each sent after a pause, and an ending.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::testing {

class ScriptedServer {
  public:
    struct Piece {
        DWORD pauseMs;  // before it is sent
        std::string bytes;
    };
    enum class End {
        Close,  // an orderly close, as after a whole answer
        Reset,  // a connection reset
        Hold,   // nothing more, the connection open until the server stops
    };

    ScriptedServer(std::vector<Piece> script, End end);
    ~ScriptedServer();  // stops at once, whatever a connection is doing
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string url(const std::string& path = "/page.htm") const;
    int connections() const { return connections_.load(); }
    // The head of the request answered last.
    std::string lastRequest() const;

    // Helpers for scripts: a response head, and a body sent `each` bytes every `gapMs`.
    static std::string Head(const std::string& headers);
    static std::vector<Piece> Trickle(const std::string& body, size_t each, DWORD gapMs);

  private:
    void serve();
    void answer(SOCKET s);

    std::vector<Piece> script_;
    End end_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    HANDLE stop_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::thread thread_;
};

}  // namespace kestrel::testing
