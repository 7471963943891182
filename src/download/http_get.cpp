#include "download/http_get.h"

#include <memory>

#include "platform/services.h"

namespace kestrel {

using platform::Clk;
using platform::Fs;
using platform::HttpOutcome;

THTTPGet::THTTPGet(int workerIndex) : WorkerIndex(workerIndex) {
    thread_ = std::thread([this] { Execute(); });
    threadId_ = thread_.get_id();
}

THTTPGet::~THTTPGet() { Release(); }

void THTTPGet::Resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resumed_ = true;
    }
    wake_.notify_all();
}

void THTTPGet::Terminate() {
    terminated_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_) client_->abort();
}

void THTTPGet::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool THTTPGet::WaitForResume() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return resumed_ || released_; });
    if (released_) return false;
    resumed_ = false;
    return true;
}

void THTTPGet::Execute() {
    if (!WaitForResume()) return;  // created parked; never ran

    std::unique_ptr<platform::HttpClient> client;
    try {
        client = platform::Http().create();
        client->setProxy(ProxyHost, ProxyPort);
    } catch (...) {
        client.reset();  // every page then fails as empty
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = client.get();
    }

    // Every page handed over is reported, also after Terminate(), so the UI thread always gets
    // its worker back as idle.
    do {
        if (!PageUrl.empty() && !PageFile.empty()) {
            FetchPage(client.get());
            try {
                platform::Ui().invokeAndWait([this] { OnPageDone(WorkerIndex); });
            } catch (...) {
                // The report failed on the UI thread; this thread has nothing to add.
            }
        }
    } while (WaitForResume());

    std::lock_guard<std::mutex> lock(mutex_);
    client_ = nullptr;
}

void THTTPGet::FetchPage(platform::HttpClient* client) {
    TransferOk = false;
    writeFailed_ = false;
    try {
        if (Fs().fileExists(PageFile)) Fs().removeFile(PageFile);
        if (client && !terminated_.load() && Fs().writeFile(PageFile, std::string())) {
            // Each transfer has its own deadline from its start: connecting and the headers
            // count as idle time as much as a gap between two chunks.
            deadline_ = TimeOutMs > 0 ? Clk().tickMs() + static_cast<uint64_t>(TimeOutMs) : 0;
            const platform::HttpResult result = client->get(PageUrl, *this);
            TransferOk =
                result.outcome == HttpOutcome::Completed && result.status < 400 && !writeFailed_;
        }
    } catch (...) {
        TransferOk = false;  // absorbed: the page fails
    }
    if (ReceivedBytes == 0) Fs().removeFile(PageFile);
}

bool THTTPGet::onData(const char* data, size_t size) {
    if (terminated_.load()) return false;
    if (TimeOutMs > 0) deadline_ = Clk().tickMs() + static_cast<uint64_t>(TimeOutMs);
    if (!Fs().appendFile(PageFile, std::string(data, size))) {
        writeFailed_ = true;
        return false;
    }
    ReceivedBytes += size;
    return true;
}

}  // namespace kestrel
