// An HTTP client whose answers are scripted per address and whose waits run on VirtualTime.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "virtual_time.h"

namespace kestrel::testing {

// One scripted answer: chunks of the body, each after a pause, then an ending.
struct FakePage {
    enum class End { Complete, Fail, Stall };
    struct Chunk {
        uint64_t afterMs;
        size_t bytes;
    };
    int status = 200;
    size_t size = 1000;
    std::vector<Chunk> chunks;  // empty: the whole body at once
    End end = End::Complete;
    bool connectionFault = true;  // of End::Fail: the connection broke (not a protocol error)
    bool protocolError = false;   // of End::Fail: the response broke HTTP/1.1's framing
    long long retryAfter = -1;    // the Retry-After header in seconds; -1: none
    // Last-Modified in seconds since 1970; -1: none. A request whose If-Modified-Since is at or
    // after it gets a 304 without a body, as a site answers.
    int64_t lastModified = -1;

    static FakePage Bytes(size_t n, int status = 200) {
        FakePage p;
        p.size = n;
        p.status = status;
        return p;
    }
    // Takes `ms` before the whole body arrives.
    static FakePage Slow(uint64_t ms, size_t n = 1000) {
        FakePage p = Bytes(n);
        p.chunks = {{ms, n}};
        return p;
    }
    // `count` chunks of `each` bytes, `gapMs` apart (the first after `gapMs` too).
    static FakePage Drip(int count, size_t each, uint64_t gapMs) {
        FakePage p = Bytes(each * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) p.chunks.push_back({gapMs, each});
        return p;
    }
    // `bytes` arrive at once, then the connection breaks, or nothing more comes.
    static FakePage BrokenAfter(size_t bytes) {
        FakePage p = Bytes(bytes);
        p.end = End::Fail;
        return p;
    }
    static FakePage StallAfter(size_t bytes) {
        FakePage p = Bytes(bytes);
        p.end = End::Stall;
        return p;
    }
    // A failure that is no connection's fault: a protocol error, an address not http.
    static FakePage Refused() {
        FakePage p = BrokenAfter(0);
        p.connectionFault = false;
        return p;
    }
    // `bytes` of the body, then bytes that break HTTP/1.1's framing (a bad chunk size, say).
    static FakePage BrokenFraming(size_t bytes) {
        FakePage p = BrokenAfter(bytes);
        p.connectionFault = false;
        p.protocolError = true;
        return p;
    }
    // An error page (of 1000 bytes) with a Retry-After of `seconds`.
    static FakePage Busy(int status, long long seconds) {
        FakePage p = Bytes(1000, status);
        p.retryAfter = seconds;
        return p;
    }
};

struct FakeRequest {
    std::string url;
    std::string userAgent;
    int64_t ifModifiedSince;
    std::thread::id thread;
    uint64_t startMs;  // elapsed virtual time
    uint64_t endMs;
    platform::HttpOutcome outcome;
    std::string proxyHost, proxyPort;
};

class FakeHttp : public platform::HttpClientFactory {
  public:
    explicit FakeHttp(VirtualTime& time) : time_(time) {}

    // Answers for `url`, one per request; the last one repeats.
    void script(const std::string& url, std::vector<FakePage> pages) {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_[url] = std::move(pages);
    }
    void script(const std::string& url, FakePage page) { script(url, std::vector{page}); }
    // The answer for every address not scripted.
    void byDefault(FakePage page) {
        std::lock_guard<std::mutex> lock(mutex_);
        default_ = page;
    }
    std::vector<FakeRequest> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<std::string> urls() {
        std::vector<std::string> out;
        for (const auto& r : requests()) out.push_back(r.url);
        return out;
    }
    int clientsMade() const { return made_.load(); }

    std::unique_ptr<platform::HttpClient> create() override {
        ++made_;
        return std::make_unique<Client>(*this);
    }

  private:
    class Client : public platform::HttpClient {
      public:
        explicit Client(FakeHttp& owner) : owner_(owner) {}
        void setProxy(const std::string& host, const std::string& port) override {
            host_ = host;
            port_ = port;
        }
        void abort() override {
            aborted_.store(true);
            owner_.time_.interrupt();
        }
        using platform::HttpClient::get;
        platform::HttpResult get(const platform::HttpRequest& q,
                                 platform::HttpTransfer& t) override {
            const uint64_t start = owner_.time_.elapsedMs();
            FakePage page = owner_.pageFor(q.url);
            if (q.ifModifiedSince >= 0 && page.lastModified >= 0 &&
                page.lastModified <= q.ifModifiedSince && page.status == 200) {
                page = FakePage::Bytes(0, 304);
            }
            platform::HttpResult r = run(page, t);
            aborted_.store(false);
            owner_.record({q.url, q.userAgent, q.ifModifiedSince, std::this_thread::get_id(), start,
                           owner_.time_.elapsedMs(), r.outcome, host_, port_});
            return r;
        }

      private:
        // Sleeps until `ms` from now; false with the outcome set when the transfer ends first.
        bool pause(uint64_t ms, platform::HttpTransfer& t, platform::HttpResult& r) {
            const uint64_t target = ms ? owner_.time_.tickMs() + ms : 0;
            for (;;) {
                const uint64_t deadline = t.deadlineTickMs();
                uint64_t wake = target;
                if (deadline != 0 && (wake == 0 || deadline < wake)) wake = deadline;
                if (!owner_.time_.sleepUntil(wake, &aborted_)) {
                    r.outcome = platform::HttpOutcome::Aborted;
                    return false;
                }
                const uint64_t now = owner_.time_.tickMs();
                if (target != 0 && now >= target) return true;
                if (deadline != 0 && now >= deadline) {
                    r.outcome = platform::HttpOutcome::TimedOut;
                    return false;
                }
            }
        }

        platform::HttpResult run(const FakePage& page, platform::HttpTransfer& t) {
            platform::HttpResult r;
            if (aborted_.load()) {
                r.outcome = platform::HttpOutcome::Aborted;
                return r;
            }
            // Connecting and the headers take no time unless the first chunk waits.
            r.status = page.status;
            r.retryAfterSeconds = page.retryAfter;
            r.lastModified = page.lastModified;
            std::vector<FakePage::Chunk> chunks = page.chunks;
            if (chunks.empty()) chunks.push_back({0, page.size});
            for (const auto& c : chunks) {
                if (c.afterMs && !pause(c.afterMs, t, r)) return r;
                const std::string body(c.bytes, 'x');
                if (!body.empty() && !t.onData(body.data(), body.size())) {
                    r.outcome = platform::HttpOutcome::Aborted;
                    return r;
                }
                r.bodyBytes += c.bytes;
            }
            switch (page.end) {
                case FakePage::End::Complete:
                    r.outcome = platform::HttpOutcome::Completed;
                    break;
                case FakePage::End::Fail:
                    r.outcome = platform::HttpOutcome::Failed;
                    r.connectionFault = page.connectionFault;
                    r.protocolError = page.protocolError;
                    break;
                case FakePage::End::Stall:
                    pause(0, t, r);  // until the deadline or an abort
                    break;
            }
            return r;
        }

        FakeHttp& owner_;
        std::atomic<bool> aborted_{false};
        std::string host_, port_;
    };

    FakePage pageFor(const std::string& url) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pages_.find(url);
        if (it == pages_.end()) return default_;
        FakePage page = it->second.front();
        if (it->second.size() > 1) it->second.erase(it->second.begin());
        return page;
    }
    void record(FakeRequest r) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(r));
    }

    VirtualTime& time_;
    std::mutex mutex_;
    std::map<std::string, std::vector<FakePage>> pages_;
    FakePage default_;
    std::vector<FakeRequest> requests_;
    std::atomic<int> made_{0};
};

}  // namespace kestrel::testing
