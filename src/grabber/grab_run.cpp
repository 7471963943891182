#include "grabber/grab_run.h"

#include <memory>
#include <unordered_set>

#include "base/area_table.h"
#include "base/cp932.h"
#include "base/diagnostic_log.h"
#include "base/sjis.h"
#include "download/download_listings.h"
#include "download/purge_cache.h"
#include "grabber/grabber_error.h"
#include "merge/xmltv_document.h"
#include "parse/parse_listings.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"
#include "platform/signals.h"
#include "run/host_config.h"
#include "run/run_context.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel {

namespace {

// The real file system, with the host configuration read from the grabber's settings: the
// stages read "..\olm.ini" and find the grabber's data set there. The run log is a Linux user's
// text file: UTF-8 with LF, where the stages write Shift_JIS with CR LF for the host.
class GrabberFileSystem : public platform::PosixFileSystem {
  public:
    GrabberFileSystem(std::string hostConfig, std::string logFile)
        : hostConfig_(std::move(hostConfig)), logFile_(std::move(logFile)) {}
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
    bool appendFile(const std::string& path, const std::string& data) override {
        if (path != logFile_) return PosixFileSystem::appendFile(path, data);
        std::string text = Cp932ToUtf8(data);
        std::erase(text, '\r');
        return PosixFileSystem::appendFile(path, text);
    }

  private:
    const std::string hostConfig_;
    const std::string logFile_;
};

// The system's facts, with the grab's own work folder as the temporary folder: the parse
// stage's files there are no other program's.
class GrabberProcess : public platform::Process {
  public:
    explicit GrabberProcess(std::string workDir) : workDir_(std::move(workDir)) {}
    std::string programFileName() override { return real_.programFileName(); }
    std::string systemTempPath() override { return workDir_; }
    bool standardErrorIsTerminal() override { return real_.standardErrorIsTerminal(); }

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

std::string WithSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The fetched day whose pages have that "mmdd".
TDateTime DayOfPage(const GrabDays& days, const std::string& mmdd) {
    for (TDateTime d = days.fetchFirst; d <= days.fetchLast; d = d + 1) {
        if (FormatMmdd(d) == mmdd) return d;
    }
    return days.fetchFirst;
}

}  // namespace

GrabResult RunGrab(const GrabberConfig& config, const GrabDays& days, bool channelsOnly,
                   const std::string& dataDir, const std::string& workDir,
                   GrabberProgress& progress) {
    const std::string coreDataDir = platform::FromPosixPath(dataDir);
    const std::string logFile = coreDataDir + "\\kestrel.log";
    GrabberFileSystem fs(GrabberHostConfig(config, coreDataDir), logFile);
    GrabberProcess process(platform::FromPosixPath(WithSlash(workDir)));

    RunContext run(progress);
    RunState& state = run.State();
    const std::vector<std::string> passedOver = PagesPassedOver(coreDataDir, config.areas, days);
    size_t reported = passedOver.size();
    size_t failed = 0;
    // Each report of a worker is one page, fetched or failed after its tries.
    ReportingDispatcher dispatcher(platform::NativeDispatcher(), [&] {
        if (state.FetchedPages.size() == reported) {
            ++failed;
            return;
        }
        reported = state.FetchedPages.size();
        const std::string& page = state.FetchedPages.list().back();
        const std::string folder = ExtractFilePath(page);
        const std::string code = ExtractFileName(folder.substr(0, folder.size() - 1));
        const std::string name = ExtractFileName(page);  // kestrel + mmdd + slot + tb.htm
        progress.pageFetched(AreaIndexOf(code), DayOfPage(days, name.substr(7, 4)),
                             reported - passedOver.size());
    });
    platform::ScopedServices scope({.fs = &fs, .dispatcher = &dispatcher, .process = &process});

    state.DataDir = coreDataDir;
    state.DataSetCount = 1;
    const ProxyChoice proxy = SelectProxy();
    state.ProxyHost = proxy.host;
    state.ProxyPort = proxy.port;
    // Failed pages and the stages' lines, for whoever wonders what a grab did.
    run.LogFile1().SetLogFileName(logFile);
    run.LogFile1().SetActive(true);

    // Ctrl-C, kill and a closed terminal stop the grab as the window's Stop button stops a run:
    // the stages end at once and the busy transfers are cut.
    platform::StopSignals signals([&state] {
        state.StopFlag = true;
        TerminateBusyWorkers(state);
    });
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
    result.pagesFailed = failed;
    result.pagesWanted = config.areas.size() * days.pagesPerArea();
    if (!state.StopFlag) {
        progress.setPhase(GrabberProgress::Phase::Parse);
        ParseListings(run);
        progress.setPhase(GrabberProgress::Phase::Other);
    }
    if (state.StopFlag) {
        run.LogFile1().SetActive(false);
        throw GrabberStopped("stopped; no listings written");
    }

    XmltvWriter writer;
    writer.SetSourceUrl(config.baseUrl);
    const ChannelSelection selection(config);
    ProgrammeTable area(SubTableSettings());
    area.SetPersistent(false);
    for (const std::string& code : config.areas) {
        const int a = AreaIndexOf(code);
        writer.SetChannelNumbers(code, state.ChannelNumbers[a]);
        const std::string file = AreaFileName(process.systemTempPath(), code);
        if (!fs.fileExists(file)) continue;
        area.Open();
        area.LoadCsv(file);
        std::unordered_set<std::string> listed;
        for (area.MoveFirst(); !area.AtEnd(); area.MoveNext()) {
            const ProgrammeRecord record = area.ReadRecord();
            const std::string id = XmltvChannelId(code, record.channel);
            if (listed.insert(record.channel).second) {
                const auto number = state.ChannelNumbers[a].find(record.channel);
                result.channels.push_back(
                    {code, id, Cp932ToUtf8(record.channel),
                     number == state.ChannelNumbers[a].end() ? "" : number->second});
            }
            if (channelsOnly || (days.wants(record.start) && selection.wants(id))) {
                writer.Add(code, record);
            }
        }
        area.Close();
    }
    XmltvCounts counts;
    result.document = writer.Document(!channelsOnly, &counts);
    result.programmes = counts.programmes;
    if (DiagnosticsOn()) {
        Diagnostic("grab: " + std::to_string(result.pagesFetched) + " of " +
                   std::to_string(result.pagesWanted) + " pages, " +
                   std::to_string(result.pagesFailed) + " failed, " +
                   std::to_string(counts.programmes) + " programmes, " +
                   std::to_string(counts.blankTitles) + " left out for a blank title");
    }
    run.LogFile1().SetActive(false);
    return result;
}

}  // namespace kestrel
