// A clock and UI dispatcher on simulated time. Time moves only when the UI thread waits and
// nothing else can happen first: no message is queued and every busy worker is asleep on the
// simulated clock or waits for its report to run. So runs with real worker threads replay the same
// way every time, and a run of hours takes milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace kestrel::testing {

class VirtualTime : public platform::Clock, public platform::Dispatcher {
  public:
    static constexpr uint64_t kStartTick = 1000000;
    static constexpr int kMostPumpsWithoutWait = 1000000;

    explicit VirtualTime(TDateTime start) : start_(start), ui_(std::this_thread::get_id()) {}

    // Clock
    TDateTime now() override {
        return start_ + static_cast<double>(tick_.load() - kStartTick) / 86400000.0;
    }
    uint64_t tickMs() override { return tick_.load(); }
    uint64_t elapsedMs() const { return tick_.load() - kStartTick; }
    int waitCalls() const { return waitCalls_.load(); }

    // How many workers hold a page (read on the UI thread, inside waits).
    void setBusyCount(std::function<int()> busy) { busy_ = std::move(busy); }

    // A message that arrives when the clock reaches `tick` (a button press, say).
    void at(uint64_t tick, std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        timers_.emplace(tick, std::move(fn));
    }

    // Dispatcher. Both first let every busy worker settle (report or fall asleep on this clock),
    // so what a pump sees never depends on how fast a thread ran.
    void pump() override {
        // A loop that only pumps never lets simulated time move: report it instead of hanging.
        if (++pumpsSinceWait_ > kMostPumpsWithoutWait) {
            ADD_FAILURE() << "spinning: " << kMostPumpsWithoutWait << " pumps without a wait";
            throw std::runtime_error("spinning");
        }
        std::unique_lock<std::mutex> lock(mutex_);
        settle(lock);
        runQueued(lock);
    }

    void waitUntil(uint64_t deadline) override {
        ++waitCalls_;
        pumpsSinceWait_ = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            settle(lock);
            if (!queue_.empty()) return runQueued(lock);
            if (tick_.load() >= deadline) return;
            advanceTo(nextEvent(deadline));
        }
    }

    void invokeAndWait(const std::function<void()>& fn) override {
        if (std::this_thread::get_id() == ui_) return fn();
        std::mutex doneMutex;
        std::condition_variable doneCv;
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++invoking_;
            queue_.push_back([&] {
                fn();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    --invoking_;
                }
                std::lock_guard<std::mutex> doneLock(doneMutex);
                done = true;
                doneCv.notify_all();
            });
        }
        changed_.notify_all();
        std::unique_lock<std::mutex> doneLock(doneMutex);
        doneCv.wait(doneLock, [&] { return done; });
    }

    // Worker side: sleeps until the clock reaches `wake` (0: no such time) or `*cancel` is set
    // and interrupt() called. False when cancelled.
    bool sleepUntil(uint64_t wake, const std::atomic<bool>* cancel) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cancel && cancel->load()) return false;
        if (wake != 0 && tick_.load() >= wake) return true;
        Sleeper self{wake, cancel};
        sleepers_.push_back(&self);
        ++asleep_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return self.awake; });
        sleepers_.remove(&self);
        return !(cancel && cancel->load());
    }

    // After setting a sleeper's cancel flag.
    void interrupt() override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Sleeper* s : sleepers_) {
            if (!s->awake && s->cancel && s->cancel->load()) wakeLocked(*s);
        }
        changed_.notify_all();
    }

  private:
    struct Sleeper {
        uint64_t wake;
        const std::atomic<bool>* cancel;
        bool awake = false;
    };

    // Every busy worker is asleep or waits for its report to run.
    bool settled() const { return (busy_ ? busy_() : 0) <= asleep_ + invoking_; }

    void settle(std::unique_lock<std::mutex>& lock) {
        while (!settled()) {
            if (changed_.wait_for(lock, std::chrono::seconds(20)) == std::cv_status::timeout) {
                ADD_FAILURE() << "a worker neither reported nor slept for 20 s";
                return;
            }
        }
    }

    uint64_t nextEvent(uint64_t deadline) const {
        uint64_t next = deadline;
        if (!timers_.empty()) next = std::min(next, timers_.begin()->first);
        for (const Sleeper* s : sleepers_) {
            if (!s->awake && s->wake != 0) next = std::min(next, s->wake);
        }
        return std::max(next, tick_.load());
    }

    void advanceTo(uint64_t tick) {
        tick_.store(tick);
        while (!timers_.empty() && timers_.begin()->first <= tick) {
            queue_.push_back(std::move(timers_.begin()->second));
            timers_.erase(timers_.begin());
        }
        for (Sleeper* s : sleepers_) {
            if (!s->awake && s->wake != 0 && s->wake <= tick) wakeLocked(*s);
        }
        changed_.notify_all();
    }

    void wakeLocked(Sleeper& s) {
        s.awake = true;
        --asleep_;
    }

    void runQueued(std::unique_lock<std::mutex>& lock) {
        while (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const TDateTime start_;
    const std::thread::id ui_;
    std::atomic<uint64_t> tick_{kStartTick};
    std::atomic<int> waitCalls_{0};
    int pumpsSinceWait_ = 0;  // UI thread only
    std::function<int()> busy_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    std::multimap<uint64_t, std::function<void()>> timers_;
    std::list<Sleeper*> sleepers_;
    int asleep_ = 0;
    int invoking_ = 0;
};

}  // namespace kestrel::testing
