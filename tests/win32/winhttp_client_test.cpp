// kestrel.exe's HTTP client against a scripted local server: slow bodies, deadlines, abort, bodies
// cut short and addresses that are not http.
#include "platform/win32/winhttp_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/services.h"
#include "scripted_server.h"

namespace kestrel::platform {
namespace {

using testing::ScriptedServer;
using End = ScriptedServer::End;

uint64_t Now() { return GetTickCount64(); }

// Collects the body; the deadline moves on with every chunk by idleMs, or stays at fixedMs from
// the start (0: none).
class Collect : public HttpTransfer {
  public:
    static Collect Idle(uint64_t ms) { return Collect(ms, 0); }
    static Collect Fixed(uint64_t ms) { return Collect(0, ms); }
    bool onData(const char* data, size_t size) override {
        body.append(data, size);
        ++chunks;
        if (idleMs_) deadline_ = Now() + idleMs_;
        return true;
    }
    uint64_t deadlineTickMs() override { return deadline_; }

    std::string body;
    int chunks = 0;

  private:
    Collect(uint64_t idleMs, uint64_t fixedMs) : idleMs_(idleMs) {
        const uint64_t ms = idleMs ? idleMs : fixedMs;
        deadline_ = ms ? Now() + ms : 0;
    }
    uint64_t idleMs_;
    uint64_t deadline_;
};

std::string Body(size_t n) {
    std::string body;
    for (size_t i = 0; i < n; ++i) body += static_cast<char>('a' + i % 26);
    return body;
}

// The head with its Content-Length, then the body trickled.
std::vector<ScriptedServer::Piece> Page(const std::string& body, size_t each, DWORD gapMs) {
    std::vector<ScriptedServer::Piece> pieces = {
        {0, ScriptedServer::Head("Content-Length: " + std::to_string(body.size()) + "\r\n")}};
    for (auto& p : ScriptedServer::Trickle(body, each, gapMs)) pieces.push_back(p);
    return pieces;
}

class WinHttpClientTest : public ::testing::Test {
  protected:
    std::unique_ptr<HttpClient> client = WinHttpClients().create();
};

// A read waits only for what is there: every byte renews the idle deadline, though the whole
// body takes far longer than it.
TEST_F(WinHttpClientTest, ASlowButSteadyBodyIsReadAsItArrives) {
    const std::string body = Body(60);
    ScriptedServer server(Page(body, 1, 50), End::Hold);
    Collect slow = Collect::Idle(800);
    const uint64_t start = Now();
    const HttpResult r = client->get(server.url(), slow);
    EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(slow.body, body);
    EXPECT_GT(slow.chunks, 10);
    EXPECT_GE(Now() - start, 2000u);
}

// However steadily data comes, a deadline the chunks do not move ends the transfer.
TEST_F(WinHttpClientTest, ADeadlineTheChunksDoNotMoveEndsASteadyTransfer) {
    ScriptedServer server(Page(Body(100), 1, 100), End::Hold);
    Collect fixed = Collect::Fixed(1500);
    const uint64_t start = Now();
    const HttpResult r = client->get(server.url(), fixed);
    EXPECT_EQ(r.outcome, HttpOutcome::TimedOut);
    EXPECT_GE(Now() - start, 1500u);
    EXPECT_LT(Now() - start, 5000u);
    EXPECT_GT(fixed.chunks, 5);
}

// Stop while a byte comes every two seconds: the transfer ends at once, and so does the client.
// Some of the body comes with the head, so WinHTTP has data at hand when the body is read; in
// chunks, a read that ends a chunk waits (under Wine) for the next one to begin.
TEST_F(WinHttpClientTest, AbortEndsATrickleAtOnce) {
    const std::string body = Body(50);
    std::vector<ScriptedServer::Piece> lengthKnown = {
        {0, ScriptedServer::Head("Content-Length: 50\r\n") + body.substr(0, 10)}};
    for (size_t i = 10; i < body.size(); ++i) lengthKnown.push_back({2000, body.substr(i, 1)});
    std::vector<ScriptedServer::Piece> chunked = {
        {0, ScriptedServer::Head("Transfer-Encoding: chunked\r\n") + "a\r\n" + body.substr(0, 10) +
                "\r\n"}};
    for (size_t i = 10; i < body.size(); ++i) {
        chunked.push_back({2000, "1\r\n" + body.substr(i, 1) + "\r\n"});
    }
    for (const bool inChunks : {false, true}) {
        SCOPED_TRACE(inChunks ? "chunked" : "with its length");
        const auto& script = inChunks ? chunked : lengthKnown;
        ScriptedServer server(script, End::Hold);
        auto client = WinHttpClients().create();
        Collect noDeadline = Collect::Fixed(0);
        std::thread stopper([&] {
            Sleep(700);  // the next byte is 1.3 s away
            client->abort();
        });
        const uint64_t start = Now();
        const HttpResult r = client->get(server.url(), noDeadline);
        stopper.join();
        EXPECT_EQ(r.outcome, HttpOutcome::Aborted) << r.error;
        EXPECT_EQ(r.status, 200);
        // In chunks, WinHTTP may still hold the first ten bytes in the read that waits.
        if (inChunks) {
            EXPECT_EQ(body.compare(0, noDeadline.body.size(), noDeadline.body), 0);
        } else {
            EXPECT_EQ(noDeadline.body, body.substr(0, 10));
        }
        EXPECT_LT(Now() - start, 1300u);
        const uint64_t destroyed = Now();
        client.reset();
        EXPECT_LT(Now() - destroyed, 1000u);
    }
}

// Wine's WinHTTP ends the body normally when the server closes early: the client counts it.
TEST_F(WinHttpClientTest, ABodyCutShortIsAFailure) {
    const std::string body = Body(1000);
    struct Case {
        const char* name;
        std::vector<ScriptedServer::Piece> script;
        End end;
        HttpOutcome outcome;
        size_t received;
    };
    const std::string chunked = ScriptedServer::Head("Transfer-Encoding: chunked\r\n") + "100\r\n" +
                                body.substr(0, 256) + "\r\n100\r\n" + body.substr(256, 256) +
                                "\r\n";
    const std::string length = ScriptedServer::Head("Content-Length: 1000\r\n");
    const Case cases[] = {
        {"whole", {{0, length + body}}, End::Close, HttpOutcome::Completed, 1000},
        {"half, then closed",
         {{0, length + body.substr(0, 500)}},
         End::Close,
         HttpOutcome::Failed,
         500},
        {"half, then reset",
         {{0, length + body.substr(0, 500)}},
         End::Reset,
         HttpOutcome::Failed,
         500},
        {"chunked, whole", {{0, chunked + "0\r\n\r\n"}}, End::Close, HttpOutcome::Completed, 512},
        {"chunked, no last chunk", {{0, chunked}}, End::Close, HttpOutcome::Failed, 512},
        {"no length, up to the close",
         {{0, ScriptedServer::Head("Connection: close\r\n") + body}},
         End::Close,
         HttpOutcome::Completed,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script, c.end);
        Collect collect = Collect::Idle(5000);
        const HttpResult r = client->get(server.url(), collect);
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        EXPECT_EQ(collect.body, body.substr(0, c.received));
        // A body cut short is the connection's fault: worth another try.
        EXPECT_EQ(r.connectionFault, c.outcome == HttpOutcome::Failed) << r.error;
    }
}

// A server's Retry-After in seconds comes with the status; the date form, and none, give -1.
TEST_F(WinHttpClientTest, ReportsARetryAfterInSeconds) {
    struct Case {
        const char* head;
        int status;
        long long retryAfter;
    };
    const Case cases[] = {
        {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 30\r\n", 503, 30},
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After:  7 \r\n", 429, 7},
        {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n", 503,
         -1},
        {"HTTP/1.1 503 Service Unavailable\r\n", 503, -1},
        {"HTTP/1.1 200 OK\r\n", 200, -1},
    };
    const std::string body = Body(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        ScriptedServer server({{0, std::string(c.head) + "Content-Length: 400\r\n\r\n" + body}},
                              End::Close);
        Collect collect = Collect::Idle(5000);
        const HttpResult r = client->get(server.url(), collect);
        EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.retryAfterSeconds, c.retryAfter);
        EXPECT_FALSE(r.connectionFault);
        EXPECT_EQ(collect.body, body);
    }
}

// Nobody listens on the port: a fault of the connection, unlike an address that is not http.
TEST_F(WinHttpClientTest, NoServerIsAFailureOfTheConnection) {
    std::string url;
    {
        ScriptedServer gone({}, End::Close);
        url = gone.url();
    }
    Collect collect = Collect::Idle(5000);
    const HttpResult r = client->get(url, collect);
    EXPECT_EQ(r.outcome, HttpOutcome::Failed) << r.error;
    EXPECT_TRUE(r.connectionFault) << r.error;
    Collect other = Collect::Idle(5000);
    EXPECT_FALSE(client->get("ftp://127.0.0.1/x", other).connectionFault);
}

TEST_F(WinHttpClientTest, OnlyHttpAddressesAreFetched) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string file = std::string("file:///") + windows + "\\win.ini";
    // A redirect to a local file is not followed.
    ScriptedServer redirect(
        {{0, "HTTP/1.1 302 Found\r\nLocation: " + file + "\r\nContent-Length: 0\r\n\r\n"}},
        End::Close);
    for (const std::string& url : {file, std::string("ftp://127.0.0.1/x"), redirect.url()}) {
        SCOPED_TRACE(url);
        Collect collect = Collect::Idle(5000);
        const HttpResult r = client->get(url, collect);
        EXPECT_NE(r.outcome == HttpOutcome::Completed && r.status == 200, true) << r.error;
        EXPECT_EQ(collect.body, "");
    }
}

}  // namespace
}  // namespace kestrel::platform
