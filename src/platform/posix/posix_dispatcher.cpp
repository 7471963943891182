/*
 * Queues functions from other threads and runs them on the thread that calls pump() or
 * waitUntil(). mutex_ guards tasks_, and pending_ mirrors whether tasks wait, so an idle pump()
 * takes no lock.
 */
#include <condition_variable>  // not <chrono>: its "µs" has no code page 932 form

#include "platform/posix/posix_services.h"

namespace kestrel::platform {

PosixDispatcher::PosixDispatcher() : uiThread_(std::this_thread::get_id()) {}

void PosixDispatcher::runPending(std::unique_lock<std::mutex>& lock) {
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        pending_ = !tasks_.empty();
        // Runs the task unlocked, so it can post() more; the loop runs those too before it
        // returns.
        lock.unlock();
        task();
        lock.lock();
    }
    pending_ = false;
}

void PosixDispatcher::pump() {
    if (!pending_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    runPending(lock);
}

void PosixDispatcher::waitUntil(uint64_t deadlineTickMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (tasks_.empty()) {
        PosixClock clock;
        uint64_t now = clock.tickMs();
        // Guards the unsigned subtraction below against a deadline already past.
        if (now < deadlineTickMs) {
            wake_.wait_for(lock, std::chrono::milliseconds(deadlineTickMs - now),
                           [this] { return !tasks_.empty(); });
        }
    }
    runPending(lock);
}

void PosixDispatcher::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(fn));
        pending_ = true;
    }
    wake_.notify_all();
}

void PosixDispatcher::invokeAndWait(const std::function<void()>& fn) {
    // Waiting on the UI thread for itself would never end.
    if (std::this_thread::get_id() == uiThread_) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    post([&] {
        fn();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        // Notifies under the lock, so the waiter cannot return and destroy doneCv during the call.
        doneCv.notify_all();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

}  // namespace kestrel::platform
