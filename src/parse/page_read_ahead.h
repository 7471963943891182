// Reads an area's cached pages ahead of the parse stage on threads of their own: under Wine
// opening, reading and closing a file are round trips to the server that would otherwise wait
// one after the other on the UI thread, between pages it could be parsing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrel {

class PageReadAhead {
  public:
    // Starts reading `paths` in their order, at most `window` pages and about `budget` bytes
    // ahead of the stage (a page is always read when the stage needs it next). When no thread
    // can be started, take() reads each page itself.
    explicit PageReadAhead(std::vector<std::string> paths, int readers = 2, size_t window = 64,
                           size_t budget = size_t{16} << 20);
    // Waits only for the reads in progress; pages not begun are not read.
    ~PageReadAhead();
    PageReadAhead(const PageReadAhead&) = delete;
    PageReadAhead& operator=(const PageReadAhead&) = delete;

    size_t size() const { return paths_.size(); }
    const std::string& path(size_t index) const { return paths_[index]; }

    // Page `index` into data, whose old buffer goes back to the readers; false when the file
    // could not be read. An exception of the read is raised here. Pages are taken in order;
    // pages passed over are dropped.
    bool take(size_t index, std::string& data);

  private:
    // Page i goes to slot i % window, filled by reader i % readers. A slot belongs to its
    // reader until `ready`, then to the stage until it is taken.
    struct Slot {
        std::string data;
        size_t bytes = 0;
        bool read = false;
        std::exception_ptr error;
        std::atomic<bool> ready{false};
    };
    void readPages(size_t first, size_t stride);
    // Whether page `index` may be read with `spare` more pages of room than that.
    bool hasRoom(size_t index, size_t spare) const;

    const std::vector<std::string> paths_;
    const size_t window_;
    const size_t budget_;
    const size_t wakeEvery_;  // pages taken between wake-ups of sleeping readers
    std::vector<Slot> slots_;
    // Waits and wake-ups go through the mutex only when someone sleeps: under Wine each is a
    // round trip to the server.
    std::mutex mutex_;
    std::condition_variable readyChanged_;  // a slot was filled
    std::condition_variable roomChanged_;   // pages were taken, or the readers must stop
    std::atomic<size_t> taken_{0};          // pages the stage has taken
    std::atomic<size_t> buffered_{0};       // bytes read and not yet taken
    std::atomic<int> sleepingReaders_{0};
    std::atomic<bool> stageSleeps_{false};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> readers_;
};

}  // namespace kestrel
