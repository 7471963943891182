#include "parse/page_read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/services.h"

namespace kestrel {

namespace {
constexpr size_t kSparePageBytes = 16384;  // room a reader waits for, per page, beside the count
}  // namespace

PageReadAhead::PageReadAhead(std::vector<std::string> paths, int readers, size_t window,
                             size_t budget)
    : paths_(std::move(paths)),
      window_(std::max<size_t>(window, 1)),
      budget_(budget),
      wakeEvery_(std::max<size_t>(window_ / 4, 1)),
      slots_(window_) {
    size_t count = std::min<size_t>(static_cast<size_t>(std::max(readers, 0)), paths_.size());
    count = std::min(count, window_);  // more readers than slots would only wait
    std::vector<std::thread> started;
    try {
        for (size_t i = 0; i < count; ++i) {
            started.emplace_back([this, i, count] { readPages(i, count); });
        }
    } catch (const std::system_error&) {
        // Fewer readers would leave their pages unread: with none started, take() reads.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        roomChanged_.notify_all();
        for (std::thread& t : started) t.join();
        stopping_ = false;
        return;
    }
    readers_ = std::move(started);
}

PageReadAhead::~PageReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    roomChanged_.notify_all();
    for (std::thread& t : readers_) t.join();
}

void PageReadAhead::readPages(size_t first, size_t stride) {
    for (size_t index = first; index < paths_.size(); index += stride) {
        if (!hasRoom(index, 0)) {
            // Full: sleep until a quarter of the window is free again (one page in a small
            // window). The stage wakes the readers once per quarter window it takes, not once
            // per page, and whenever it has to wait for a page.
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleepingReaders_;
            roomChanged_.wait(lock, [&] { return stopping_ || hasRoom(index, window_ / 4); });
            --sleepingReaders_;
        }
        if (stopping_) return;
        Slot& slot = slots_[index % window_];
        try {
            slot.read = platform::Fs().readFile(paths_[index], slot.data);
        } catch (...) {
            slot.read = false;
            slot.error = std::current_exception();
        }
        slot.bytes = slot.data.size();
        buffered_ += slot.bytes;
        slot.ready = true;
        if (stageSleeps_) {
            std::lock_guard<std::mutex> lock(mutex_);
            readyChanged_.notify_all();
        }
    }
}

// The stage's next page always has room, so a page too big for the budget is still read.
bool PageReadAhead::hasRoom(size_t index, size_t spare) const {
    const size_t taken = taken_.load();
    if (index == taken) return true;
    return index + spare < taken + window_ && buffered_.load() + spare * kSparePageBytes < budget_;
}

bool PageReadAhead::take(size_t index, std::string& data) {
    if (readers_.empty()) {
        taken_ = index + 1;
        return platform::Fs().readFile(paths_[index], data);
    }
    while (taken_ < index) {
        try {
            take(taken_, data);  // a page passed over, dropped
        } catch (...) {
        }
    }
    Slot& slot = slots_[index % window_];
    if (!slot.ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        stageSleeps_ = true;
        if (sleepingReaders_ > 0) roomChanged_.notify_all();  // its reader may sleep on room
        readyChanged_.wait(lock, [&slot] { return slot.ready.load(); });
        stageSleeps_ = false;
    }
    data.swap(slot.data);
    const bool read = slot.read;
    const std::exception_ptr error = std::exchange(slot.error, nullptr);
    buffered_ -= slot.bytes;
    slot.ready = false;
    taken_ = index + 1;  // the slot is the reader's again
    if ((index + 1) % wakeEvery_ == 0 && sleepingReaders_ > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        roomChanged_.notify_all();
    }
    if (error) std::rethrow_exception(error);
    return read;
}

}  // namespace kestrel
