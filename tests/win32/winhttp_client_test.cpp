// kestrel.exe's HTTP clients against a scripted local server: slow bodies, deadlines, abort,
// bodies cut short, responses that break HTTP/1.1's framing and addresses that are not http. Each
// test runs over kestrel.exe's own sockets (its http: transfers) and over WinHTTP (its https:
// ones).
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

struct Transport {
    const char* name;
    HttpClientFactory& (*clients)();
    bool sockets;
};

class WinHttpClientTest : public ::testing::TestWithParam<Transport> {
  protected:
    std::unique_ptr<HttpClient> client = GetParam().clients().create();
};

// A read waits only for what is there: every byte renews the idle deadline, though the whole
// body takes far longer than it.
TEST_P(WinHttpClientTest, ASlowButSteadyBodyIsReadAsItArrives) {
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
TEST_P(WinHttpClientTest, ADeadlineTheChunksDoNotMoveEndsASteadyTransfer) {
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
TEST_P(WinHttpClientTest, AbortEndsATrickleAtOnce) {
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
        auto client = GetParam().clients().create();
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
TEST_P(WinHttpClientTest, ABodyCutShortIsAFailure) {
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
TEST_P(WinHttpClientTest, ReportsARetryAfterInSeconds) {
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
TEST_P(WinHttpClientTest, NoServerIsAFailureOfTheConnection) {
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

TEST_P(WinHttpClientTest, OnlyHttpAddressesAreFetched) {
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

// Each as the listing site's faults send it; WinHTTP under Wine sees only what is in the head,
// for it passes over what is no hex digit in a chunk size and cuts header lines to 1459 bytes.
TEST_P(WinHttpClientTest, AResponseThatBreaksTheFramingIsAProtocolError) {
    const std::string body = Body(1000);
    const auto chunked = [&](const std::string& size) {
        return ScriptedServer::Head("Transfer-Encoding: chunked\r\n") + "100\r\n" +
               body.substr(0, 256) + "\r\n" + size + "\r\n" + body.substr(256) + "\r\n0\r\n\r\n";
    };
    std::string manyLines;
    for (int i = 0; i < 100; ++i)
        manyLines += "X-Padding-" + std::to_string(i) + ": " + Body(1000) + "\r\n";
    const std::string length = "Content-Length: 1000\r\n";
    struct Case {
        const char* name;
        std::string response;
        bool winhttpSees;
    };
    const Case cases[] = {
        {"chunk size not hex", chunked("zz"), false},
        {"chunk size too large", chunked("ffffffffffffffff"), false},
        {"chunk size negative", chunked("-5"), false},
        {"length -1", ScriptedServer::Head("Content-Length: -1\r\n") + body, true},
        {"length a word", ScriptedServer::Head("Content-Length: unknown\r\n") + body, true},
        {"a head of 100 KB in lines", ScriptedServer::Head(manyLines + length) + body, true},
        {"a header line of 80 KB",
         ScriptedServer::Head("X-Padding: " + std::string(80 * 1024, 'p') + "\r\n" + length) + body,
         false},
    };
    for (const Case& c : cases) {
        if (!GetParam().sockets && !c.winhttpSees) continue;
        SCOPED_TRACE(c.name);
        ScriptedServer server({{0, c.response}}, End::Close);
        Collect collect = Collect::Idle(5000);
        const HttpResult r = client->get(server.url(), collect);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed) << r.error;
        EXPECT_TRUE(r.protocolError) << r.error;
        EXPECT_FALSE(r.connectionFault) << r.error;
    }
}

// A large head under the bound, and one that came only halfway before the close.
TEST_P(WinHttpClientTest, AHeadUnderTheBoundIsReadAndOneClosedHalfwayIsAConnectionFault) {
    const std::string body = Body(1000);
    std::string lines;
    for (int i = 0; i < 48; ++i)
        lines += "X-Padding-" + std::to_string(i) + ": " + Body(1000) + "\r\n";
    ScriptedServer large({{0, ScriptedServer::Head(lines + "Content-Length: 1000\r\n") + body}},
                         End::Close);
    Collect whole = Collect::Idle(5000);
    const HttpResult r = client->get(large.url(), whole);
    EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(whole.body, body);
    if (!GetParam().sockets) return;  // WinHTTP takes a head cut short for a protocol error
    ScriptedServer half({{0, "HTTP/1.1 200 OK\r\nContent-Le"}}, End::Close);
    Collect none = Collect::Idle(5000);
    const HttpResult cut = client->get(half.url(), none);
    EXPECT_EQ(cut.outcome, HttpOutcome::Failed);
    EXPECT_TRUE(cut.connectionFault) << cut.error;
    EXPECT_FALSE(cut.protocolError);
}

// A redirect to another http: address is followed; one to an https: address goes on through
// WinHTTP, which finds nobody there: a fault of the connection.
TEST_P(WinHttpClientTest, RedirectsAreFollowedToHttpAndHttpsAddresses) {
    const std::string body = Body(400);
    ScriptedServer target({{0, ScriptedServer::Head("Content-Length: 400\r\n") + body}},
                          End::Close);
    std::string gone;
    {
        ScriptedServer closed({}, End::Close);
        gone = closed.url();
    }
    gone.replace(0, 4, "https");
    for (const std::string& location : {target.url("/moved.htm"), gone}) {
        SCOPED_TRACE(location);
        ScriptedServer redirect({{0, "HTTP/1.1 302 Found\r\nLocation: " + location +
                                         "\r\nContent-Length: 5\r\n\r\nmoved"}},
                                End::Close);
        Collect collect = Collect::Idle(5000);
        const HttpResult r = client->get(redirect.url(), collect);
        if (location == gone) {
            EXPECT_EQ(r.outcome, HttpOutcome::Failed) << r.error;
            EXPECT_TRUE(r.connectionFault) << r.error;
            EXPECT_EQ(collect.body, "");
        } else {
            EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(collect.body, body);
        }
    }
}

// The request's own fields go out as given (none when not given), and the answer's
// Last-Modified comes back in seconds.
TEST_P(WinHttpClientTest, SendsTheRequestsNameAndConditionAndReadsTheAnswersTime) {
    ScriptedServer server(
        {{0, ScriptedServer::Head("Content-Length: 5\r\n"
                                  "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\n") +
                 "hello"}},
        End::Close);
    HttpRequest asked;
    asked.url = server.url();
    asked.userAgent = "Kestrel/9.9";
    asked.ifModifiedSince = 1104537600 - 60;
    Collect collect = Collect::Idle(5000);
    const HttpResult r = client->get(asked, collect);
    EXPECT_EQ(r.outcome, HttpOutcome::Completed);
    EXPECT_EQ(r.lastModified, 1104537600);
    const std::string request = server.lastRequest();
    EXPECT_NE(request.find("\r\nUser-Agent: Kestrel/9.9\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nIf-Modified-Since: Fri, 31 Dec 2004 23:59:00 GMT\r\n"),
              std::string::npos)
        << request;

    Collect plain = Collect::Idle(5000);
    EXPECT_EQ(client->get(server.url(), plain).outcome, HttpOutcome::Completed);
    EXPECT_EQ(server.lastRequest().find("User-Agent"), std::string::npos) << server.lastRequest();
    EXPECT_EQ(server.lastRequest().find("If-Modified-Since"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transports, WinHttpClientTest,
                         ::testing::Values(Transport{"Sockets", &WinHttpClients, true},
                                           Transport{"WinHttp", &WinHttpLibraryClients, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::platform
