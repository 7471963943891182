#include "parse/page_read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/services.h"

namespace kestrel {

PageReadAhead::PageReadAhead(std::vector<std::string> paths, int readers, size_t window)
    : paths_(std::move(paths)), window_(std::max<size_t>(window, 1)), slots_(window_) {
    const size_t wanted =
        std::min<size_t>(static_cast<size_t>(std::max(readers, 0)), paths_.size());
    for (size_t i = 0; i < wanted; ++i) {
        try {
            readers_.emplace_back([this] { readPages(); });
        } catch (const std::system_error&) {
            break;  // the ones started read every page; with none, take() reads
        }
    }
}

PageReadAhead::~PageReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    spaceChanged_.notify_all();
    for (std::thread& t : readers_) t.join();
}

void PageReadAhead::readPages() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stopping_ && next_ < paths_.size() && next_ >= taken_ + window_) {
            // Full: wait until half the window is free, so the stage wakes a reader once per
            // half window rather than once per page.
            ++idleReaders_;
            spaceChanged_.wait(lock, [this] {
                return stopping_ || next_ >= paths_.size() ||
                       next_ + window_ / 2 < taken_ + window_;
            });
            --idleReaders_;
        }
        if (stopping_ || next_ >= paths_.size()) return;
        const size_t index = next_++;
        Slot& slot = slots_[index % window_];
        std::string data;
        data.swap(slot.data);  // the buffer the stage gave back
        lock.unlock();
        bool read = false;
        std::exception_ptr error;
        try {
            read = platform::Fs().readFile(paths_[index], data);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot.data.swap(data);
        slot.read = read;
        slot.error = error;
        slot.ready = true;
        if (stageWaits_) readyChanged_.notify_all();
    }
}

bool PageReadAhead::take(size_t index, std::string& data) {
    if (readers_.empty()) {
        taken_ = index + 1;
        return platform::Fs().readFile(paths_[index], data);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[index % window_];
    if (!slot.ready) {
        stageWaits_ = true;
        readyChanged_.wait(lock, [&slot] { return slot.ready; });
        stageWaits_ = false;
    }
    slot.ready = false;
    data.swap(slot.data);
    const bool read = slot.read;
    const std::exception_ptr error = std::exchange(slot.error, nullptr);
    taken_ = index + 1;
    const bool wake = idleReaders_ > 0 && next_ + window_ / 2 < taken_ + window_;
    lock.unlock();
    if (wake) spaceChanged_.notify_all();
    if (error) std::rethrow_exception(error);
    return read;
}

}  // namespace kestrel
