// The native HTTP client against real sockets: the listing site's faults, a server that never
// answers, and abort from another thread.
#include "platform/posix/curl_http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "base/http_date.h"
#include "download/broken_responses.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "platform/services.h"

namespace kestrel::testing {
namespace {

using platform::HttpOutcome;

// Collects the body; the deadline is fixed, or moved on by every chunk.
class Collect : public platform::HttpTransfer {
  public:
    explicit Collect(uint64_t idleMs = 0) : idleMs_(idleMs) { renew(); }
    bool onData(const char* data, size_t size) override {
        body.append(data, size);
        ++chunks;
        renew();
        return true;
    }
    uint64_t deadlineTickMs() override { return deadline_; }

    std::string body;
    int chunks = 0;

  private:
    void renew() { deadline_ = idleMs_ ? platform::Clk().tickMs() + idleMs_ : 0; }
    uint64_t idleMs_;
    uint64_t deadline_ = 0;
};

// Counts the body against a deadline that the chunks do not move; refuses a chunk past `most`.
class FixedDeadline : public platform::HttpTransfer {
  public:
    explicit FixedDeadline(uint64_t deadline, size_t most = SIZE_MAX)
        : deadline_(deadline), most_(most) {}
    bool onData(const char*, size_t size) override {
        if (bytes + size > most_) return false;
        bytes += size;
        return true;
    }
    uint64_t deadlineTickMs() override { return deadline_; }

    size_t bytes = 0;

  private:
    uint64_t deadline_;
    size_t most_;
};

// Answers every connection on 127.0.0.1 with the same bytes, then closes it.
class OneAnswerServer {
  public:
    explicit OneAnswerServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int s = ::accept(listener_, nullptr, nullptr);
                if (s < 0) return;  // shut down
                std::string request;
                char buf[4096];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    request.append(buf, static_cast<size_t>(n));
                }
                (void)!::send(s, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                ::close(s);
            }
        });
    }
    ~OneAnswerServer() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the accept
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/moved"; }

  private:
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class CurlHttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(site.start(tmp.path())); }
    uint64_t elapsedSince(uint64_t start) { return platform::Clk().tickMs() - start; }
    std::string page(const std::string& query = {}) {
        // A page of today's window: the first day's first slot.
        const TDateTime start = platform::Clk().now();
        const TDateTime day = start - DayOfWeek(start);
        return site.base + "tokyo/table/" + FormatMmdd(day) + "01tb.htm" + query;
    }

    TempFolder tmp;
    ListingSiteProcess site;
    std::unique_ptr<platform::HttpClient> client = platform::CurlHttpClients().create();
};

TEST_F(CurlHttpClientTest, ReportsStatusAndBodyOfWhatTheSiteAnswers) {
    struct Case {
        const char* query;
        HttpOutcome outcome;
        int status;
        bool large;  // 300 bytes or more
        bool connectionFault = false;
        long long retryAfter = -1;
    };
    const Case cases[] = {
        {"", HttpOutcome::Completed, 200, true},
        {"?fault=404", HttpOutcome::Completed, 404, false},
        {"?fault=500", HttpOutcome::Completed, 500, true},
        {"?fault=503", HttpOutcome::Completed, 503, true},
        {"?fault=503&a=30", HttpOutcome::Completed, 503, true, false, 30},
        {"?fault=429&a=0", HttpOutcome::Completed, 429, true, false, 0},
        {"?fault=short", HttpOutcome::Completed, 200, false},
        {"?fault=reset&a=1000", HttpOutcome::Failed, 200, true, true},
        {"?fault=drip&a=2000&b=20", HttpOutcome::Completed, 200, true},
        // Closed as after a whole answer, with part of the length or the last chunk owed.
        {"?fault=cut&a=1000", HttpOutcome::Failed, 200, true, true},
        {"?fault=cutchunked&a=1000", HttpOutcome::Failed, 200, true, true},
        {"?fault=huge&a=5", HttpOutcome::Completed, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Collect body(10000);
        const platform::HttpResult r = client->get(page(c.query), body);
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bodyBytes, body.body.size());
        EXPECT_EQ(body.body.size() >= 300, c.large);
        EXPECT_EQ(r.connectionFault, c.connectionFault) << r.error;
        EXPECT_EQ(r.retryAfterSeconds, c.retryAfter);
    }
    Collect drip(10000);
    client->get(page("?fault=drip&a=500&b=10"), drip);
    EXPECT_GT(drip.chunks, 5);
    EXPECT_NE(site.requests().find("headers=Accept,Host\n"), std::string::npos);
}

// A name and a condition go out as given; the page's time comes back, and asked with it the
// site answers 304 without a body.
TEST_F(CurlHttpClientTest, SendsTheRequestsNameAndConditionAndReadsThePagesTime) {
    platform::HttpRequest asked;
    asked.url = page();
    asked.userAgent = "Kestrel/9.9";
    Collect body(10000);
    const platform::HttpResult first = client->get(asked, body);
    ASSERT_EQ(first.status, 200);
    ASSERT_GT(first.lastModified, 0);
    asked.ifModifiedSince = first.lastModified;
    Collect none(10000);
    const platform::HttpResult again = client->get(asked, none);
    EXPECT_EQ(again.outcome, HttpOutcome::Completed);
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.bodyBytes, 0u);
    const std::vector<SiteRequest> log = ParseSiteLog(site.requests());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].agent, "Kestrel/9.9");
    EXPECT_EQ(log[0].since, "-");
    EXPECT_EQ(log[1].since, FormatHttpDate(first.lastModified));
    // Another time, earlier or later, is no match: the whole page comes.
    asked.ifModifiedSince = first.lastModified - 1;
    Collect whole(10000);
    EXPECT_EQ(client->get(asked, whole).status, 200);
    EXPECT_EQ(whole.body, body.body);
}

// The same answer would come again: a protocol error, never a fault of the connection. A head
// under the bound is read as usual.
TEST_F(CurlHttpClientTest, AResponseThatBreaksTheFramingIsAProtocolError) {
    for (const SiteFault& f : BrokenResponses()) {
        SCOPED_TRACE(f.rule);
        Collect body(10000);
        const platform::HttpResult r = client->get(page(FaultQuery(f.rule)), body);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed) << r.error;
        EXPECT_TRUE(r.protocolError) << r.error;
        EXPECT_FALSE(r.connectionFault) << r.error;
    }
    for (const SiteFault& f : HeadsUnderTheBound()) {
        SCOPED_TRACE(f.rule);
        Collect body(10000);
        const platform::HttpResult r = client->get(page(FaultQuery(f.rule)), body);
        EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_FALSE(r.protocolError);
        EXPECT_NE(body.body.find("</html>"), std::string::npos);
    }
}

// libcurl itself takes a head that ends halfway, at the close, for a whole answer.
TEST_F(CurlHttpClientTest, AHeadClosedHalfwayIsAFaultOfTheConnection) {
    OneAnswerServer half("HTTP/1.1 200 OK\r\nContent-Le");
    Collect body(5000);
    const auto r = client->get(half.url(), body);
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_TRUE(r.connectionFault) << r.error;
    EXPECT_FALSE(r.protocolError);
}

TEST_F(CurlHttpClientTest, CutsOffAStallAtTheDeadlineThatEachChunkMovesOn) {
    Collect stalled(500);
    uint64_t start = platform::Clk().tickMs();
    EXPECT_EQ(client->get(page("?fault=stall&a=30000"), stalled).outcome, HttpOutcome::TimedOut);
    EXPECT_GE(elapsedSince(start), 500u);
    EXPECT_LT(elapsedSince(start), 5000u);

    // 100 ms gaps for longer than the idle time in all: never cut off.
    Collect dripping(400);
    start = platform::Clk().tickMs();
    EXPECT_EQ(client->get(page("?fault=drip&a=1000&b=100"), dripping).outcome,
              HttpOutcome::Completed);
    EXPECT_GT(elapsedSince(start), 400u);
}

// However steadily data comes, a deadline the chunks do not move ends the transfer.
TEST_F(CurlHttpClientTest, ADeadlineTheChunksDoNotMoveEndsASteadyTransfer) {
    FixedDeadline fixed(platform::Clk().tickMs() + 1500);
    const uint64_t start = platform::Clk().tickMs();
    const auto r = client->get(page("?fault=trickle&a=1&b=100"), fixed);
    EXPECT_EQ(r.outcome, HttpOutcome::TimedOut);
    EXPECT_GE(elapsedSince(start), 1500u);
    EXPECT_LT(elapsedSince(start), 5000u);
    EXPECT_GT(fixed.bytes, 5u);
}

// An endless body ends when the caller refuses a chunk.
TEST_F(CurlHttpClientTest, RefusingAChunkEndsAnEndlessBody) {
    FixedDeadline refusing(platform::Clk().tickMs() + 30000, 1 << 20);
    const auto r = client->get(page("?fault=endless"), refusing);
    EXPECT_EQ(r.outcome, HttpOutcome::Aborted);
    EXPECT_LE(r.bodyBytes, 1u << 20);
}

TEST_F(CurlHttpClientTest, OnlyHttpAddressesAreFetchedAlsoWhenARedirectPointsElsewhere) {
    const std::string local = tmp.path() + "/local.htm";
    WriteFile(local, std::string(1000, 'L'));
    OneAnswerServer redirect("HTTP/1.1 302 Found\r\nLocation: file://" + local +
                             "\r\nContent-Length: 0\r\n\r\n");
    for (const std::string& url : {"file://" + local, redirect.url(), redirect.url()}) {
        SCOPED_TRACE(url);
        Collect collect(5000);
        const auto r = client->get(url, collect);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed);
        EXPECT_EQ(collect.body, "");
    }
    // A redirect to another http address is followed.
    OneAnswerServer onward("HTTP/1.1 302 Found\r\nLocation: " + page() +
                           "\r\nContent-Length: 0\r\n\r\n");
    Collect collect(5000);
    const auto r = client->get(onward.url(), collect);
    EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_GT(collect.body.size(), 300u);
}

TEST_F(CurlHttpClientTest, TimesOutAServerThatAcceptsAndNeverAnswers) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the connection; no one reads
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    Collect silent(300);
    const uint64_t start = platform::Clk().tickMs();
    const auto r =
        client->get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x", silent);
    EXPECT_EQ(r.outcome, HttpOutcome::TimedOut);
    EXPECT_GE(elapsedSince(start), 300u);
    EXPECT_LT(elapsedSince(start), 5000u);
    ::close(listener);
}

TEST_F(CurlHttpClientTest, AbortFromAnotherThreadEndsTheTransferAtOnce) {
    Collect noDeadline;
    const uint64_t start = platform::Clk().tickMs();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        client->abort();
    });
    const auto r = client->get(page("?fault=stall&a=30000"), noDeadline);
    stopper.join();
    EXPECT_EQ(r.outcome, HttpOutcome::Aborted);
    EXPECT_LT(elapsedSince(start), 5000u);

    // An abort between two transfers ends the next one at once, and only that one.
    client->abort();
    Collect next;
    EXPECT_EQ(client->get(page(), next).outcome, HttpOutcome::Aborted);
    Collect after;
    EXPECT_EQ(client->get(page(), after).outcome, HttpOutcome::Completed);
}

TEST_F(CurlHttpClientTest, NoServerIsAFailureOfTheConnection) {
    Collect none(5000);
    const auto r = client->get("http://127.0.0.1:" + std::to_string(FreePort()) + "/", none);
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.connectionFault) << r.error;
}

// A page played a number of times fails so often and is then served; a redirect's Retry-After is
// not the final answer's.
TEST_F(CurlHttpClientTest, APageFailedForItsFirstRequestsIsServedAfter) {
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        Collect body(10000);
        statuses.push_back(client->get(page("?fault=503&a=7&n=2"), body).status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200, 200}));
    OneAnswerServer redirect("HTTP/1.1 302 Found\r\nRetry-After: 9\r\nLocation: " + page() +
                             "\r\nContent-Length: 0\r\n\r\n");
    Collect body(5000);
    const auto r = client->get(redirect.url(), body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.retryAfterSeconds, -1);
}

}  // namespace
}  // namespace kestrel::testing
