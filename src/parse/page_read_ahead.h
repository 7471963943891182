// Reads an area's cached pages ahead of the parse stage on threads of their own: under Wine
// opening, reading and closing a file are round trips to the server that would otherwise wait
// one after the other on the UI thread, between pages it could be parsing.
#pragma once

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
    // Starts reading `paths` in their order, at most `window` pages ahead of the one taken last.
    // When no thread can be started, take() reads each page itself.
    explicit PageReadAhead(std::vector<std::string> paths, int readers = 2, size_t window = 16);
    // Waits only for the reads in progress; pages not begun are not read.
    ~PageReadAhead();
    PageReadAhead(const PageReadAhead&) = delete;
    PageReadAhead& operator=(const PageReadAhead&) = delete;

    size_t size() const { return paths_.size(); }
    const std::string& path(size_t index) const { return paths_[index]; }

    // Page `index` (taken in order from 0) into data, whose old buffer goes back to the readers;
    // false when the file could not be read. An exception of the read is raised here.
    bool take(size_t index, std::string& data);

  private:
    struct Slot {
        std::string data;
        bool ready = false;
        bool read = false;
        std::exception_ptr error;
    };
    void readPages();

    const std::vector<std::string> paths_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable readyChanged_;  // a slot was filled
    std::condition_variable spaceChanged_;  // a slot was taken, or the readers must stop
    size_t next_ = 0;                       // the next page a reader begins
    size_t taken_ = 0;                      // pages the stage has taken
    int idleReaders_ = 0;                   // readers waiting for space
    bool stageWaits_ = false;               // the stage waits for a page
    bool stopping_ = false;
    std::vector<std::thread> readers_;
};

}  // namespace kestrel
