#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/posix/posix_services.h"
#include "platform/signals.h"

namespace kestrel::platform {

// The signals are taken by a thread of their own, blocked everywhere else: a handler could do
// nothing but set a flag, and sigwait() lets the thread queue the stop like any other task.
struct StopSignals::Watch {
    sigset_t signals, old;
    std::atomic<bool> done{false};
    std::thread thread;
};

StopSignals::StopSignals(std::function<void()> stop) : watch_(std::make_unique<Watch>()) {
    Watch& w = *watch_;
    sigemptyset(&w.signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&w.signals, s);
    pthread_sigmask(SIG_BLOCK, &w.signals, &w.old);
    w.thread = std::thread([&w, stop = std::move(stop)] {
        for (;;) {
            int signal = 0;
            if (sigwait(&w.signals, &signal) != 0 || w.done) return;
            NativeDispatcher().post(stop);
        }
    });
}

StopSignals::~StopSignals() {
    Watch& w = *watch_;
    w.done = true;
    pthread_kill(w.thread.native_handle(), SIGTERM);
    w.thread.join();
    pthread_sigmask(SIG_SETMASK, &w.old, nullptr);
    NativeDispatcher().pump();  // a stop still queued, while what it stops lives
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kestrel::platform
