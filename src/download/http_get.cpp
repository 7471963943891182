#include "download/http_get.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "base/diagnostic_log.h"
#include "download/page_done.h"
#include "download/page_validators.h"
#include "platform/services.h"

namespace kestrel {

using platform::Clk;
using platform::Fs;
using platform::HttpOutcome;
using platform::Proc;

namespace {
constexpr uint64_t kLeastTransferLimitMs = 2 * 60 * 1000;
}

uint64_t TransferLimitMs(int timeOutMs) {
    if (timeOutMs <= 0) return 0;
    return std::max(10 * static_cast<uint64_t>(timeOutMs), kLeastTransferLimitMs);
}

std::string PassingFault(const platform::HttpResult& result, bool cutOffInAll) {
    switch (result.outcome) {
        case HttpOutcome::Completed: {
            const int s = result.status;
            if ((s >= 500 && s <= 599) || s == 408 || s == 429)
                return "status " + std::to_string(s);
            return {};
        }
        case HttpOutcome::Failed:
            // A response that breaks the framing would break it again.
            if (result.protocolError || !result.connectionFault) return {};
            return result.error.empty() ? std::string("connection failed") : result.error;
        case HttpOutcome::TimedOut:
            // A page that comes so slowly that it passes its limit would only do so again.
            return cutOffInAll ? std::string() : "timed out";
        case HttpOutcome::Aborted:
            return {};
    }
    return {};
}

uint64_t WaitBeforeRetry(int retry, uint64_t firstWaitMs, long long retryAfterSeconds) {
    uint64_t wait = firstWaitMs;
    for (int n = 1; n < retry && wait < kLongestRetryWaitMs; ++n) wait *= 2;
    wait = std::min(wait, std::max(firstWaitMs, kLongestRetryWaitMs));
    if (retryAfterSeconds > 0) {
        const uint64_t asked =
            std::min(static_cast<uint64_t>(retryAfterSeconds), kLongestRetryAfterMs / 1000) * 1000;
        wait = std::max(wait, asked);
    }
    return wait;
}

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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (client_) client_->abort();
    }
    Clk().interrupt();  // a wait to try again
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
            FetchWithRetries(client.get());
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

void THTTPGet::FetchWithRetries(platform::HttpClient* client) {
    for (int retry = 1;; ++retry) {
        const TryEnd end = FetchPage(client);
        if (end.passing.empty() || retry > Retries || terminated_.load()) {
            if (!end.note.empty()) Diagnostic("page failed: " + PageUrl + ": " + end.note);
            return;
        }
        const uint64_t waitMs = WaitBeforeRetry(retry, RetryWaitMs, end.retryAfterSeconds);
        Diagnostic("page retry " + std::to_string(retry) + " of " + std::to_string(Retries) +
                   " in " + std::to_string(waitMs) + " ms: " + PageUrl + ": " + end.passing);
        // No error page waits in the cache (one with no bytes is gone already). The stage goes on
        // meanwhile: this worker is not idle, so it is given nothing.
        if (ReceivedBytes > 0) Fs().removeFile(PageFile);
        if (waitMs > 0 && !Clk().sleepUntil(Clk().tickMs() + waitMs, &terminated_)) {
            Diagnostic("page failed: " + PageUrl + ": terminated while waiting to try again");
            return;
        }
    }
}

THTTPGet::TryEnd THTTPGet::FetchPage(platform::HttpClient* client) {
    PageValidators kept;
    const bool conditional = ConditionalGet && ReadPageValidators(PageFile, kept);
    TryEnd end = Request(client, conditional ? kept.lastModified : -1);
    if (conditional && LastStatus == 304 && end.note.empty() && end.passing.empty()) {
        if (TakeCachedCopy(kept.length)) return end;
        // Cut or changed since it was fetched: the page is asked again in full, in this try.
        Diagnostic("page not whole in the cache, asked again in full: " + PageUrl);
        RemovePageValidators(PageFile);
        end = Request(client, -1);
    }
    return end;
}

bool THTTPGet::TakeCachedCopy(uint64_t length) {
    std::string bytes;
    if (!Fs().readFile(PageFile, bytes) || bytes.size() != length || bytes.size() < kMinPageBytes) {
        return false;
    }
    TransferOk = true;
    ReceivedBytes = bytes.size();
    PageBytes = std::move(bytes);
    return true;
}

bool THTTPGet::OpenWriter() {
    if (writer_) return true;
    Fs().removeFile(PageFile);
    writer_ = Fs().createWriter(PageFile);
    return writer_ != nullptr;
}

THTTPGet::TryEnd THTTPGet::Request(platform::HttpClient* client, int64_t ifModifiedSince) {
    TransferOk = false;
    LastStatus = 0;
    ReceivedBytes = 0;
    PageBytes.clear();
    holding_ = true;
    writeFailed_ = false;
    tooLarge_ = false;
    TryEnd end;
    const bool conditional = ifModifiedSince >= 0;
    try {
        if (!conditional && Fs().fileExists(PageFile)) Fs().removeFile(PageFile);
        if (client && !terminated_.load()) {
            // One writer for the whole transfer: a page comes in thousands of chunks. A
            // conditional request keeps the cached file until a body replaces it.
            if (!conditional) {
                writer_ = Fs().createWriter(PageFile);
                if (!writer_) end.note = "the cache file cannot be created";
            }
        }
        if (client && !terminated_.load() && (writer_ || conditional)) {
            // Each transfer has its own deadlines from its start: connecting and the headers
            // count as idle time as much as a gap between two chunks.
            const uint64_t start = Clk().tickMs();
            idleDeadline_ = TimeOutMs > 0 ? start + static_cast<uint64_t>(TimeOutMs) : 0;
            const uint64_t limit = TransferLimitMs(TimeOutMs);
            endDeadline_ = limit ? start + limit : 0;
            const platform::HttpResult result =
                client->get(platform::HttpRequest{PageUrl, UserAgent, ifModifiedSince}, *this);
            LastStatus = result.status;
            if (writer_ && !writer_->finish()) writeFailed_ = true;
            TransferOk =
                result.outcome == HttpOutcome::Completed && result.status < 400 && !writeFailed_;
            const bool cutOffInAll = result.outcome == HttpOutcome::TimedOut && endDeadline_ != 0 &&
                                     Clk().tickMs() >= endDeadline_;
            end.note = FailureNote(result, cutOffInAll);
            // Our own refusals (too large, the disk) and Terminate() are no passing faults.
            if (!tooLarge_ && !writeFailed_ && !terminated_.load()) {
                end.passing = PassingFault(result, cutOffInAll);
                end.retryAfterSeconds = result.retryAfterSeconds;
            }
            // A 304's cached copy is judged by the caller; any other answer without a body
            // leaves no file (below).
            if (conditional && result.status == 304) {
                TransferOk = false;
            } else if (conditional) {
                RemovePageValidators(PageFile);  // the page is what this answer brought, or none
            }
            writer_.reset();  // closed before its time is set
            if (TransferOk && ReceivedBytes > 0 && result.lastModified >= 0) {
                Fs().setModifiedTime(PageFile, result.lastModified);
                if (ConditionalGet)
                    WritePageValidators(PageFile, {result.lastModified, ReceivedBytes});
            }
        }
    } catch (const std::exception& e) {
        TransferOk = false;  // absorbed: the page fails
        end.note = e.what();
    } catch (...) {
        TransferOk = false;
        end.note = "unknown error";
    }
    writer_.reset();  // closed before the page is judged, and maybe deleted
    if (ReceivedBytes == 0 && !(conditional && LastStatus == 304)) Fs().removeFile(PageFile);
    return end;
}

std::string THTTPGet::FailureNote(const platform::HttpResult& result, bool cutOffInAll) const {
    if (tooLarge_) return "cut off past " + std::to_string(kMaxPageBytes) + " bytes";
    if (writeFailed_) return "the cache file could not be written";
    switch (result.outcome) {
        case HttpOutcome::Completed:
            return result.status < 400 ? std::string() : "status " + std::to_string(result.status);
        case HttpOutcome::Failed:
            return result.error.empty() ? std::string("failed") : result.error;
        case HttpOutcome::Aborted:
            return "aborted";
        case HttpOutcome::TimedOut:
            return cutOffInAll ? "cut off after " + std::to_string(TransferLimitMs(TimeOutMs)) +
                                     " ms in all"
                               : "timed out";
    }
    return {};
}

uint64_t THTTPGet::deadlineTickMs() {
    if (idleDeadline_ == 0) return endDeadline_;
    if (endDeadline_ == 0) return idleDeadline_;
    return std::min(idleDeadline_, endDeadline_);
}

bool THTTPGet::onData(const char* data, size_t size) {
    if (terminated_.load()) return false;
    if (ReceivedBytes + size > kMaxPageBytes) {
        tooLarge_ = true;
        return false;
    }
    if (TimeOutMs > 0) idleDeadline_ = Clk().tickMs() + static_cast<uint64_t>(TimeOutMs);
    if (!OpenWriter()) {
        writeFailed_ = true;
        return false;
    }
    if (!writer_->write(std::string_view(data, size))) {
        writeFailed_ = true;
        return false;
    }
    if (holding_) {
        try {
            PageBytes.append(data, size);
        } catch (const std::bad_alloc&) {
            // The page is still in the cache; the parse stage reads it from there.
            holding_ = false;
            std::string().swap(PageBytes);
        }
    }
    ReceivedBytes += size;
    return true;
}

}  // namespace kestrel
