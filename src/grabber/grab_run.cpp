#include "grabber/grab_run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>

#include "base/area_table.h"
#include "base/diagnostic_log.h"
#include "base/sjis.h"
#include "build/xmltv_document.h"
#include "download/download_listings.h"
#include "download/download_workers.h"
#include "download/purge_cache.h"
#include "grabber/grabber_error.h"
#include "parse/parse_listings.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"
#include "run/host_config.h"
#include "run/run_context.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel {

namespace {

// The real file system, with the host configuration read from the grabber's settings: the
// stages read "..\olm.ini" and find the grabber's data set there.
class GrabberFileSystem : public platform::PosixFileSystem {
  public:
    explicit GrabberFileSystem(std::string hostConfig) : hostConfig_(std::move(hostConfig)) {}
    bool readFile(const std::string& path, std::string& data) override {
        if (path == kHostConfigFile) {
            data = hostConfig_;
            return true;
        }
        return PosixFileSystem::readFile(path, data);
    }
    bool fileExists(const std::string& path) override {
        return path == kHostConfigFile || PosixFileSystem::fileExists(path);
    }

  private:
    const std::string hostConfig_;
};

// The system's facts, with the grab's own work folder as the temporary folder: the parse
// stage's files there are no other program's.
class GrabberProcess : public platform::Process {
  public:
    explicit GrabberProcess(std::string workDir) : workDir_(std::move(workDir)) {}
    std::string programFileName() override { return real_.programFileName(); }
    std::string systemTempPath() override { return workDir_; }

  private:
    platform::PosixProcess real_;
    const std::string workDir_;
};

// The UI thread's queue, telling the progress line of each worker's report once it is handled.
class ReportingDispatcher : public platform::Dispatcher {
  public:
    ReportingDispatcher(platform::Dispatcher& real, std::function<void()> reported)
        : real_(real), reported_(std::move(reported)) {}
    void pump() override { real_.pump(); }
    void waitUntil(uint64_t deadlineTickMs) override { real_.waitUntil(deadlineTickMs); }
    void invokeAndWait(const std::function<void()>& fn) override {
        real_.invokeAndWait([&] {
            fn();
            reported_();
        });
    }

  private:
    platform::Dispatcher& real_;
    std::function<void()> reported_;
};

// Ctrl-C, kill and a closed terminal stop the grab as the window's Stop button stops a run: the
// stages end at once and the busy transfers are cut. The signals are taken by a thread of their
// own, blocked everywhere else (the workers, made later, inherit the mask).
class StopOnSignals {
  public:
    explicit StopOnSignals(RunState& state) {
        sigemptyset(&signals_);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, s);
        pthread_sigmask(SIG_BLOCK, &signals_, &old_);
        thread_ = std::thread([this, &state] {
            for (;;) {
                int signal = 0;
                if (sigwait(&signals_, &signal) != 0 || done_) return;
                platform::NativeDispatcher().post([&state] {
                    state.StopFlag = true;
                    TerminateBusyWorkers(state);
                });
            }
        });
    }
    ~StopOnSignals() {
        done_ = true;
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        platform::NativeDispatcher().pump();  // a Stop still queued, while the state lives
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    sigset_t signals_, old_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::string WithSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

GrabResult RunGrab(const GrabberConfig& config, const GrabDays& days, bool channelsOnly,
                   const std::string& dataDir, const std::string& workDir,
                   GrabberProgress& progress) {
    const std::string coreDataDir = platform::FromPosixPath(dataDir);
    GrabberFileSystem fs(GrabberHostConfig(config, coreDataDir));
    GrabberProcess process(platform::FromPosixPath(WithSlash(workDir)));

    RunContext run(progress);
    RunState& state = run.State();
    const std::vector<std::string> passedOver = PagesPassedOver(coreDataDir, config.areas, days);
    size_t reported = passedOver.size();
    ReportingDispatcher dispatcher(platform::NativeDispatcher(), [&] {
        if (state.FetchedPages.size() == reported) return;  // a page that failed
        reported = state.FetchedPages.size();
        const std::string& page = state.FetchedPages.list().back();
        const std::string folder = ExtractFilePath(page);
        const std::string code = ExtractFileName(folder.substr(0, folder.size() - 1));
        const std::string name = ExtractFileName(page);  // kestrel + mmdd + slot + tb.htm
        progress.pageFetched(AreaNameOf(code), name.substr(7, 2) + "月" + name.substr(9, 2) + "日",
                             reported - passedOver.size());
    });
    platform::ScopedServices scope({.fs = &fs, .dispatcher = &dispatcher, .process = &process});

    state.DataDir = coreDataDir;
    state.DataSetCount = 1;
    const ProxyChoice proxy = SelectProxy();
    state.ProxyHost = proxy.host;
    state.ProxyPort = proxy.port;
    // Failed pages and the stages' lines, for whoever wonders what a grab did.
    run.LogFile1().SetLogFileName(coreDataDir + "\\kestrel.log");
    run.LogFile1().SetActive(true);

    StopOnSignals signals(state);
    progress.setPhase(GrabberProgress::Phase::Other);
    PurgeCache(run);
    state.FetchedPages = std::vector<std::string>(passedOver);
    progress.setPhase(GrabberProgress::Phase::Download);
    DownloadListings(run);
    // Only what this grab fetched is parsed.
    state.FetchedPages = std::vector<std::string>(state.FetchedPages.begin() + passedOver.size(),
                                                  state.FetchedPages.end());
    GrabResult result;
    result.pagesFetched = state.FetchedPages.size();
    if (!days.empty()) {
        result.pagesWanted = config.areas.size() * kSlotCount *
                             static_cast<size_t>(days.fetchLast - days.fetchFirst + 1);
    }
    if (!state.StopFlag) {
        progress.setPhase(GrabberProgress::Phase::Parse);
        ParseListings(run);
        progress.setPhase(GrabberProgress::Phase::Other);
    }
    if (state.StopFlag) {
        run.LogFile1().SetActive(false);
        throw GrabberError("stopped; no listings written");
    }

    XmltvWriter writer;
    ProgrammeTable area(SubTableSettings());
    area.SetPersistent(false);
    for (const std::string& code : config.areas) {
        const std::string file = AreaFileName(process.systemTempPath(), code);
        if (!fs.fileExists(file)) continue;
        area.Open();
        area.LoadCsv(file);
        for (area.MoveFirst(); !area.AtEnd(); area.MoveNext()) {
            const ProgrammeRecord record = area.ReadRecord();
            if (days.wants(record.start)) writer.Add(code, record);
        }
        area.Close();
    }
    XmltvCounts counts;
    result.document = writer.Document(!channelsOnly, &counts);
    result.programmes = counts.programmes;
    if (DiagnosticsOn()) {
        Diagnostic("grab: " + std::to_string(result.pagesFetched) + " of " +
                   std::to_string(result.pagesWanted) + " pages, " +
                   std::to_string(counts.programmes) + " programmes, " +
                   std::to_string(counts.blankTitles) + " left out for a blank title");
    }
    run.LogFile1().SetActive(false);
    return result;
}

}  // namespace kestrel
