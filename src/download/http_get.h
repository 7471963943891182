// A download worker: a thread that fetches one listing page at a time into the page cache and
// reports each page to the UI thread, parked on a condition variable in between.
//
// The page fields (PageUrl, PageFile, PageBytes, ReceivedBytes, TransferOk) belong to the UI thread
// while the worker is parked or waits for OnPageDone, and to the worker while it fetches; Resume()
// and the completion call hand them over, so they need no lock of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/http_client.h"

namespace kestrel {

// Listing pages are tens of KB: a body past this is no page, and its transfer is cut off.
constexpr uint64_t kMaxPageBytes = 4 * 1024 * 1024;

// How long one transfer may take in all, however steadily its data arrives: ten idle time-outs,
// but at least two minutes; 0 (no limit) when there is no idle time-out.
uint64_t TransferLimitMs(int timeOutMs);

// A Retry-After is honoured up to this long.
constexpr uint64_t kLongestRetryAfterMs = 120 * 1000;
// No wait before a try again is longer than the longest first wait the settings allow: doubled
// without a bound, five tries would keep a dead site's page, and the run, for hours.
constexpr uint64_t kLongestRetryWaitMs = 300 * 1000;

// Why a transfer that ended so failed for a reason that may pass (a server error or overload, a
// connection that could not be made or broke, the idle time-out), for the diagnostic log; empty
// when its outcome is final (a whole response below 400, any other status from 400 up, a
// response that breaks HTTP/1.1's framing, an abort, a transfer cut off at its limit in all).
std::string PassingFault(const platform::HttpResult& result, bool cutOffInAll);

// The wait before try again number `retry` (1 for the first): the first wait doubled for each
// further one, five minutes at most, or the server's Retry-After (-1: none) when that is longer,
// two minutes at most.
uint64_t WaitBeforeRetry(int retry, uint64_t firstWaitMs, long long retryAfterSeconds);

class THTTPGet : private platform::HttpTransfer {
  public:
    explicit THTTPGet(int workerIndex);  // the thread starts parked
    ~THTTPGet() override;                // Release()
    THTTPGet(const THTTPGet&) = delete;
    THTTPGet& operator=(const THTTPGet&) = delete;

    // Starts the worker the first time, continues it after it was parked.
    void Resume();
    // Sets the terminate flag and ends the transfer in progress, or the wait to try again; a
    // parked worker stays parked.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Wakes a parked worker so its thread ends, and waits for that. Not while it holds a page.
    void Release();
    std::thread::id ThreadId() const { return threadId_; }

    std::string PageUrl;
    std::string PageFile;
    int TimeOutMs = 60000;         // idle time-out; 0: none
    int Retries = 0;               // tries again after a passing fault, before the page is reported
    uint64_t RetryWaitMs = 10000;  // before the first of them; doubled for each further one
    std::string ProxyHost;
    std::string ProxyPort;
    std::string UserAgent;        // empty: none is sent
    bool ConditionalGet = false;  // ask for a cached page only if it changed
    const int WorkerIndex;
    uint64_t ReceivedBytes = 0;           // body bytes written to PageFile
    std::string PageBytes;                // those bytes, unless memory ran out for them
    bool TransferOk = false;              // the last try completed with a status below 400
    int LastStatus = 0;                   // the last try's final status; 0 when none came
    std::function<void(int)> OnPageDone;  // run on the UI thread while the worker waits
    bool Idle = true;                     // UI thread only

  private:
    void Execute();
    bool WaitForResume();  // false when released
    // How one try ended: why it left no page (empty when it did), why it may pass (empty when
    // its outcome is final) and the server's Retry-After.
    struct TryEnd {
        std::string note;
        std::string passing;
        long long retryAfterSeconds = -1;
    };
    // Tries until the page is fetched, fails for good, or has had its retries; only the last
    // try's outcome is left for OnPageDone.
    void FetchWithRetries(platform::HttpClient* client);
    TryEnd FetchPage(platform::HttpClient* client);
    // One request for the page; `ifModifiedSince` (-1: none) keeps the cached file until a
    // body comes.
    TryEnd Request(platform::HttpClient* client, int64_t ifModifiedSince);
    // After a 304: the cached copy, when it is still as long as it was written, becomes the
    // page; false when it is not whole.
    bool TakeCachedCopy(uint64_t length);
    // The cache file's writer, made at the first byte of a conditional request's body.
    bool OpenWriter();
    std::string FailureNote(const platform::HttpResult& result, bool cutOffInAll) const;
    // Chunk handler, and the nearer of the idle deadline and the transfer's limit.
    bool onData(const char* data, size_t size) override;
    uint64_t deadlineTickMs() override;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool resumed_ = false;
    bool released_ = false;
    std::atomic<bool> terminated_{false};
    platform::HttpClient* client_ = nullptr;        // guarded by mutex_, for Terminate()
    uint64_t idleDeadline_ = 0;                     // 0: none
    uint64_t endDeadline_ = 0;                      // 0: none
    std::unique_ptr<platform::FileWriter> writer_;  // PageFile, while it is fetched
    bool writeFailed_ = false;
    bool tooLarge_ = false;
    bool holding_ = true;  // PageBytes follows the file
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace kestrel
