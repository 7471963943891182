#include "platform/posix/posix_services.h"

#include <limits.h>
#include <unistd.h>

#include <condition_variable>  // not <chrono>: its "µs" has no code page 932 form
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/posix/curl_http_client.h"
#include "platform/posix/posix_path.h"

namespace kestrel::platform {

TDateTime PosixClock::now() {
    using namespace std::chrono;
    auto t = system_clock::now();
    time_t secs = system_clock::to_time_t(t);
    int ms = static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    struct tm lt;
    localtime_r(&secs, &lt);
    TDateTime d = 0;
    TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d);
    return d + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, ms);
}

uint64_t PosixClock::tickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string PosixLocale::shortDayName(int dayOfWeek) {
    static const char* const kNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kNames[dayOfWeek - 1] : "";
}

std::string PosixLocale::formatLongTime(int hour, int minute, int second) {
    int h = format_.twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    char buf[32];
    std::snprintf(buf, sizeof buf, format_.hourLeadingZero ? "%02d:%02d:%02d" : "%d:%02d:%02d", h,
                  minute, second);
    if (!format_.twelveHour) return buf;
    const std::string& marker = hour < 12 ? format_.amMarker : format_.pmMarker;
    return format_.markerFirst ? marker + " " + buf : std::string(buf) + " " + marker;
}

PosixDispatcher::PosixDispatcher() : uiThread_(std::this_thread::get_id()) {}

void PosixDispatcher::runPending(std::unique_lock<std::mutex>& lock) {
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        pending_ = !tasks_.empty();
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
        doneCv.notify_all();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

std::string PosixProcess::programFileName() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return FromPosixPath(std::string(buf, static_cast<size_t>(n)));
}

std::string PosixProcess::systemTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    return FromPosixPath(dir);
}

void PosixProcess::debugNote(const std::string& line) {
    std::fprintf(stderr, "kestrel: %s\n", line.c_str());
}

PosixLocale& NativeLocale() {
    static PosixLocale locale;
    return locale;
}

PosixDispatcher& NativeDispatcher() {
    static PosixDispatcher dispatcher;
    return dispatcher;
}

Services DefaultServices() {
    static PosixFileSystem fs;
    static PosixClock clock;
    static PosixRegistry registry;
    static PosixProcess process;
    Services s;
    s.fs = &fs;
    s.clock = &clock;
    s.locale = &NativeLocale();
    s.dispatcher = &NativeDispatcher();
    s.registry = &registry;
    s.process = &process;
    s.http = &CurlHttpClients();
    return s;
}

}  // namespace kestrel::platform
