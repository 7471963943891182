// The listing site and an HTTP proxy (tinyproxy) as child processes of an end-to-end test, each
// on a free port of 127.0.0.1, stopped by the test's own teardown.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/pidfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>  // and std::chrono: <chrono> itself has a literal CP932 cannot hold
#include <vector>

extern char** environ;

namespace kestrel::testing {

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts argv with stderr on a pipe; readLine() reads it.
    bool start(const std::vector<std::string>& args) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (rc != 0) {
            ::close(pipeFds[0]);
            pid_ = -1;
            return false;
        }
        err_ = ::fdopen(pipeFds[0], "r");
        return true;
    }

    // A line of the child's stderr (blocking); empty at its end.
    std::string readLine() {
        char buf[1024];
        if (!err_ || !std::fgets(buf, sizeof buf, err_)) return {};
        return buf;
    }

    // Reads the rest of stderr away, so a chatty child never blocks on a full pipe.
    void drain() {
        if (!err_ || drain_.joinable()) return;
        drain_ = std::thread([this] {
            char buf[1024];
            while (std::fgets(buf, sizeof buf, err_)) {
            }
        });
    }

    // Asks the child to end; one that does not within the time is a failure, and is killed so
    // the test does not hang on it.
    void stop() {
        if (pid_ > 0) {
            constexpr int kEndMs = 10000;
            const int pidFd = ::pidfd_open(pid_, 0);
            ::kill(pid_, SIGTERM);
            if (pidFd >= 0) {
                pollfd ended{pidFd, POLLIN, 0};
                if (::poll(&ended, 1, kEndMs) == 0) {
                    ADD_FAILURE() << "child " << pid_ << " did not end on SIGTERM";
                    ::kill(pid_, SIGKILL);
                }
                ::close(pidFd);
            }
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (drain_.joinable()) drain_.join();  // the pipe ends with the child
        if (err_) {
            std::fclose(err_);
            err_ = nullptr;
        }
    }

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::FILE* err_ = nullptr;
    std::thread drain_;
};

// A port nobody listens on at this moment.
inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line of the listing site's request log.
struct SiteRequest {
    long long ms = 0;  // the local wall-clock time in milliseconds (since 1970, as if UTC)
    std::string path;
    int status = 0;
    std::string fault;
    std::string agent;  // the User-Agent field; "-" when none came
    std::string since;  // the If-Modified-Since field; "-" when none came
    size_t bytes = 0;   // of a plain answer's body
};

// The text between `name="` and the next '"' of a log line.
inline std::string QuotedField(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=\"");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 3;
    return line.substr(from, line.find('"', from) - from);
}

// The gaps between a page's requests, from the site's log.
inline std::vector<long long> RequestGaps(const std::vector<SiteRequest>& tries) {
    std::vector<long long> gaps;
    for (size_t i = 1; i < tries.size(); ++i) gaps.push_back(tries[i].ms - tries[i - 1].ms);
    return gaps;
}

// A page that fails for a passing reason and then comes, as the retry tests play it.
struct RecoveryCase {
    const char* slot;
    const char* rule;              // played to the page's first two requests
    std::vector<long long> waits;  // before its second and third request, in ms
    long long tryMs = 0;           // how long a failed try takes at least
};

// The gaps between a page's requests, from the site's log, are each at least the wait before
// it and the failed try's length. A stalled try's time-out runs from the worker's start, before
// the site logs the request: its part may come short by the time to connect, the wait may not.
inline void ExpectRetryGaps(const std::vector<SiteRequest>& tries, const RecoveryCase& c) {
    const long long connectSlack = c.tryMs > 0 ? 200 : 0;
    for (size_t i = 1; i < tries.size() && i - 1 < c.waits.size(); ++i) {
        EXPECT_GE(tries[i].ms - tries[i - 1].ms, c.tryMs - connectSlack + c.waits[i - 1]) << i;
    }
}

// "2024-05-01 12:00:00.250 127.0.0.1:5000 GET /tokyo/table/050101tb.htm 503 fault=503 ..."
inline std::vector<SiteRequest> ParseSiteLog(const std::string& text) {
    std::vector<SiteRequest> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string date, time, client, method, fault;
        SiteRequest r;
        if (!(words >> date >> time >> client >> method >> r.path >> r.status >> fault)) continue;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
        if (std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) != 3 ||
            std::sscanf(time.c_str(), "%d:%d:%d.%d", &h, &mi, &sec, &ms) != 4) {
            continue;
        }
        std::tm day{};
        day.tm_year = y - 1900;
        day.tm_mon = mo - 1;
        day.tm_mday = d;
        const long long days = static_cast<long long>(timegm(&day)) / 86400;
        r.ms = ((days * 24 + h) * 60 + mi) * 60000LL + sec * 1000LL + ms;
        r.fault = fault.rfind("fault=", 0) == 0 ? fault.substr(6) : fault;
        r.agent = QuotedField(line, "agent");
        r.since = QuotedField(line, "since");
        if (const size_t b = line.find(" bytes="); b != std::string::npos) {
            r.bytes = std::stoul(line.substr(b + 7));
        }
        out.push_back(r);
    }
    return out;
}

class ListingSiteProcess {
  public:
    // Serves the window of today (the local date); `more` are further options.
    bool start(const std::string& folder, const std::string& rules = {},
               const std::vector<std::string>& more = {}) {
        log = folder + "/site.log";
        std::vector<std::string> args = {KESTREL_LISTING_SITE, "--port", "0", "--log", log};
        args.insert(args.end(), more.begin(), more.end());
        if (!rules.empty()) args.insert(args.end(), {"--rules", rules});
        if (!process_.start(args)) return false;
        // "listing-site: http://127.0.0.1:PORT/ window ..." once it listens.
        const std::string line = process_.readLine();
        const auto at = line.find("http://127.0.0.1:");
        if (at == std::string::npos) return false;
        port = std::stoi(line.substr(at + 17));
        base = "http://127.0.0.1:" + std::to_string(port) + "/";
        process_.drain();
        return true;
    }
    void stop() { process_.stop(); }
    std::string requests() const { return ReadText(log); }
    // The requests of one path (with its query, if any), in the order they came.
    std::vector<SiteRequest> requestsOf(const std::string& path) const {
        std::vector<SiteRequest> out;
        for (const SiteRequest& r : ParseSiteLog(requests())) {
            if (r.path == path) out.push_back(r);
        }
        return out;
    }
    // Until done() holds, or `timeoutMs` passed (false): looked at again at each write
    // to the site's folder, where its log is, not on a clock.
    template <class Done>
    bool waitForRequests(Done done, int timeoutMs) const {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0) return done();
        const std::string folder = log.substr(0, log.rfind('/'));
        ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool met = done();
        while (!met) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd events{watch, POLLIN, 0};
            if (::poll(&events, 1, static_cast<int>(left.count())) > 0) {
                char drained[4096];
                while (::read(watch, drained, sizeof drained) > 0) {
                }
            }
            met = done();
        }
        ::close(watch);
        return met;
    }

    int port = 0;
    std::string base, log;

  private:
    ChildProcess process_;
};

class TinyProxyProcess {
  public:
    // On another loopback address than the site's if need be: Wine's WinHTTP sends a proxy the
    // short request form when the proxy's host name equals the server's.
    bool start(const std::string& folder, const std::string& address = "127.0.0.1") {
        host = address;
        port = FreePort();
        log = folder + "/tinyproxy.log";
        const std::string conf = folder + "/tinyproxy.conf";
        std::ofstream(conf) << "Port " << port << "\nListen " << address
                            << "\nTimeout 60\nLogFile \"" << log
                            << "\"\nLogLevel Connect\nMaxClients 50\nAllow 127.0.0.0/8\n"
                               "ViaProxyName \"tinyproxy\"\n";
        if (!process_.start({"/usr/bin/tinyproxy", "-d", "-c", conf})) return false;
        process_.drain();
        // Ready once it accepts a connection.
        for (int i = 0; i < 200; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
            a.sin_port = htons(static_cast<uint16_t>(port));
            const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            if (up) return true;
            ::usleep(20000);
        }
        return false;
    }
    std::string connections() const { return ReadText(log); }

    std::string host;
    int port = 0;
    std::string log;

  private:
    ChildProcess process_;
};

}  // namespace kestrel::testing
