// A download worker: a thread that fetches one listing page at a time into the page cache and
// reports each page to the UI thread, parked on a condition variable in between.
//
// The page fields (PageUrl, PageFile, ReceivedBytes, TransferOk) belong to the UI thread while the
// worker is parked or waits for OnPageDone, and to the worker while it fetches; Resume() and the
// completion call hand them over, so they need no lock of their own.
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

class THTTPGet : private platform::HttpTransfer {
  public:
    explicit THTTPGet(int workerIndex);  // the thread starts parked
    ~THTTPGet() override;                // Release()
    THTTPGet(const THTTPGet&) = delete;
    THTTPGet& operator=(const THTTPGet&) = delete;

    // Starts the worker the first time, continues it after it was parked.
    void Resume();
    // Sets the terminate flag and ends the transfer in progress; a parked worker stays parked.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Wakes a parked worker so its thread ends, and waits for that. Not while it holds a page.
    void Release();
    std::thread::id ThreadId() const { return threadId_; }

    std::string PageUrl;
    std::string PageFile;
    int TimeOutMs = 60000;  // idle time-out; 0: none
    std::string ProxyHost;
    std::string ProxyPort;
    const int WorkerIndex;
    uint64_t ReceivedBytes = 0;           // body bytes written to PageFile
    bool TransferOk = false;              // the transfer completed with a status below 400
    std::function<void(int)> OnPageDone;  // run on the UI thread while the worker waits
    bool Idle = true;                     // UI thread only

  private:
    void Execute();
    bool WaitForResume();  // false when released
    void FetchPage(platform::HttpClient* client);
    // Why the transfer just ended left no page, for the debug output; empty when it did.
    std::string FailureNote(const platform::HttpResult& result) const;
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
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace kestrel
