// The local listing site.
//   listing-site [--port N] [--seed N] [--today YYYY-MM-DD] [--rules FILE] [--log FILE]
//                [--truth FILE] [--truth-areas code,code,...] [--port-file FILE]
//                [--reschedule area:mmdd,mmdd;area:mmdd...] [--changes FILE]
// Binds 127.0.0.1 only. --port 0 takes any free port; --port-file then tells which. --truth writes
// the programmes of the listed areas (all when none are listed) and the site goes on serving.
// --reschedule changes the listings of the named broadcast days, as a later visit would find
// them; --changes writes what it changed.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/area_table.h"
#include "base/datetime.h"
#include "site_server.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: listing-site [--port N] [--seed N] [--today YYYY-MM-DD] [--rules FILE]\n"
                 "                    [--log FILE] [--truth FILE] [--truth-areas a,b,...]\n"
                 "                    [--port-file FILE] [--reschedule area:mmdd,...;...]\n"
                 "                    [--changes FILE]\n");
}

bool ParseDay(const std::string& text, int64_t& day) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return false;
    kestrel::TDateTime value = 0;
    if (!kestrel::TryEncodeDate(y, m, d, value)) return false;
    day = static_cast<int64_t>(value);
    return true;
}

int64_t Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    kestrel::TDateTime value = 0;
    kestrel::TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, value);
    return static_cast<int64_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    listing::SiteOptions options;
    options.today = Today();
    int port = 8642;
    std::string logFile, truthFile, truthAreas, portFile, reschedule, changesFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--port") {
            port = std::atoi(value.c_str());
        } else if (arg == "--seed") {
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (arg == "--today") {
            if (!ParseDay(value, options.today)) {
                std::fprintf(stderr, "listing-site: bad date %s\n", value.c_str());
                return 2;
            }
        } else if (arg == "--rules") {
            options.rulesFile = value;
        } else if (arg == "--log") {
            logFile = value;
        } else if (arg == "--truth") {
            truthFile = value;
        } else if (arg == "--truth-areas") {
            truthAreas = value;
        } else if (arg == "--port-file") {
            portFile = value;
        } else if (arg == "--reschedule") {
            reschedule = value;
        } else if (arg == "--changes") {
            changesFile = value;
        } else {
            Usage();
            return 2;
        }
    }
    // The days are read against the window, which --today (given anywhere) sets.
    std::string error;
    const auto days =
        listing::ParseReschedule(reschedule, listing::WindowStartOf(options.today), error);
    if (!days) {
        std::fprintf(stderr, "listing-site: bad --reschedule: %s\n", error.c_str());
        return 2;
    }
    options.reschedule = *days;
    if (!logFile.empty()) {
        options.log = std::fopen(logFile.c_str(), "a");
        if (!options.log) {
            std::fprintf(stderr, "listing-site: cannot open %s\n", logFile.c_str());
            return 1;
        }
    }

    // SIGINT and SIGTERM stop the server from a thread of their own; a client that goes away
    // mid-page is no reason to die.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    listing::ListingSite site(options);
    if (!truthFile.empty()) {
        std::string truth = "area,channel,start,end,title\r\n";
        for (int a = 0; a < kestrel::kAreaCount; ++a) {
            const std::string code = kestrel::AreaCodes[a];
            if (!truthAreas.empty() &&
                ("," + truthAreas + ",").find("," + code + ",") == std::string::npos) {
                continue;
            }
            truth += listing::GroundTruth(site.schedule(), a, site.windowStart());
        }
        std::ofstream(truthFile, std::ios::binary) << truth;
    }
    if (!changesFile.empty()) {
        std::ofstream(changesFile, std::ios::binary)
            << "area,kind,channel,old_start,new_start,title,new_title\r\n"
            << listing::ChangesCsv(site.schedule());
    }

    const int bound = site.bind(port);
    if (bound < 0) {
        std::fprintf(stderr, "listing-site: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!portFile.empty()) {
        const std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << bound << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    const kestrel::DateParts start =
        kestrel::DecodeDate(static_cast<kestrel::TDateTime>(site.windowStart()));
    std::fprintf(stderr, "listing-site: http://127.0.0.1:%d/ window %04d-%02d-%02d + 28 days\n",
                 bound, start.year, start.month, start.day);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        site.stop();
    });
    const bool served = site.serve();
    // The stopper may still be inside site.stop(), or still waiting when the serving ended by
    // itself: a signal of its own releases it, and the site outlives it.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
