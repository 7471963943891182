// The parse stage over one area's 261 listing pages, the build stage merging that area's
// records into a data set file of 200,000 records, and the download stage walking all 47 areas
// whose pages were all fetched earlier in the run.
// BM_ParseStage reports pages per second; BM_BuildStage reports merged area records per second
// (its inverse is the merge time per record, load and save of the data set file included);
// BM_DownloadWalkOverFetchedPages reports pages looked at per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/form_dll.h"
#include "base/area_table.h"
#include "download/download_listings.h"
#include "download/fetch_plan.h"
#include "merge/build_data_sets.h"
#include "merge/merge_record.h"
#include "parse/parse_listings.h"
#include "platform/posix/posix_path.h"
#include "platform/services.h"
#include "run/host_files.h"
#include "schedule.h"
#include "slot_page.h"
#include "table/programme_format.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The index into AreaCodes, and the number in the "Area 12=True" line that Host writes to olm.ini.
// The two must stay the same.
constexpr int kTokyo = 12;
constexpr int kDataSetRecords = 200000;

// Remembers the status text and ignores every other update, so drawing adds nothing to the stage
// times.
class SilentView : public ProgressView {
  public:
    void setStatus(const std::string& t) override { status_ = t; }
    std::string status() const override { return status_; }
    void setDetail(const std::string&) override {}
    void setProgress(int) override {}
    int progress() const override { return 0; }
    void setButtonEnabled(RunButton, bool) override {}
    bool buttonEnabled(RunButton) const override { return true; }
    void repaint() override {}
    void close() override {}

  private:
    std::string status_;
};

// Reports paths inside the benchmark's own folder as the program file and the temporary folder, so
// the stages work there.
class BenchProcess : public platform::Process {
  public:
    std::string program, temp;
    std::string programFileName() override { return program; }
    std::string systemTempPath() override { return temp; }
};

// A host folder with one area's cache, and the services pointed at it.
struct Host {
    Host() {
        // The process id keeps simultaneous runs apart, and remove_all clears what an earlier
        // process with the same id may have left.
        root = fs::temp_directory_path() / ("kestrel-stages-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "host" / "plugin");
        fs::create_directories(root / "tmp");
        process.program = platform::FromPosixPath((root / "host" / "plugin" / "kestrel").string());
        // Ends in a backslash because file names are appended to it directly, as BM_BuildStage
        // does.
        process.temp = platform::FromPosixPath((root / "tmp").string()) + "\\";
        dataDir = platform::FromPosixPath((root / "host").string());
        // A fixed day, so the window and the generated pages do not depend on when the benchmark
        // runs.
        const TDateTime today = EncodeDate(2005, 1, 6);
        windowStart = WindowStartOf(today);
        const listing::Schedule schedule(7);
        // 29 days of nine slots each give the 261 pages. pages[i] is the path and page[i] the text
        // of the same page, so both vectors must be filled together.
        for (int d = 0; d < 29; ++d) {
            for (int s = 0; s < kSlotCount; ++s) {
                const TDateTime day = windowStart + d;
                const std::string path = CachePath(dataDir, AreaCodes[kTokyo], day, SlotCodes[s]);
                platform::Fs().createFolder(dataDir + "\\Cache");
                platform::Fs().createFolder(dataDir + "\\Cache\\" + AreaCodes[kTokyo]);
                pages.push_back(path);
                page.push_back(listing::SlotPage(schedule, kTokyo, static_cast<int64_t>(day), s,
                                                 "http://127.0.0.1:8642/"));
            }
        }
        // The unnamed stream closes at the end of the statement, so the settings are complete on
        // disk before any stage can read them.
        std::ofstream(root / "host" / "olm.ini", std::ios::binary)
            << "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\nArea 12=True\r\n";
        // Relative paths resolve in the plugin folder from here on. This changes the whole
        // process, so only one Host can be alive at a time.
        fs::current_path(root / "host" / "plugin");
    }
    ~Host() {
        // Leaves the folder before it is deleted, so the process is not left in a directory that
        // no longer exists.
        fs::current_path("/");
        fs::remove_all(root);
    }
    void WritePages() {
        for (size_t i = 0; i < pages.size(); ++i) platform::Fs().writeFile(pages[i], page[i]);
    }

    fs::path root;
    BenchProcess process;
    std::string dataDir;
    TDateTime windowStart = 0;
    std::vector<std::string> pages, page;
};

// Puts the form in the state of a finished download: the window is set and all pages of the area
// count as fetched. This lets the later stages run without a download.
void PrepareForm(TFormDLL& form, const Host& host) {
    form.State().DataDir = host.dataDir;
    form.State().WindowStart = host.windowStart;
    form.State().FetchedPages = host.pages;
    form.State().DataSetCount = 1;
}

void BM_ParseStage(benchmark::State& state) {
    Host host;
    platform::ScopedServices scope{{.process = &host.process}};
    SilentView view;
    TFormDLL form(view);
    PrepareForm(form, host);
    for (auto _ : state) {
        state.PauseTiming();
        // Written again before each run, outside the timing, so every iteration starts from the
        // same cache whatever the previous one did to it.
        host.WritePages();
        state.ResumeTiming();
        ParseListings(form.Run());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(host.pages.size()));
    state.SetLabel("items = pages");
}
BENCHMARK(BM_ParseStage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A data set file of `records` programmes on other channels than the area's, written directly.
void WriteDataSetFile(const std::string& path, int records) {
    const platform::TimeFormat format;
    std::string out =
        "\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"URL\","
        "\"GCODE\",\"予備\",\"予備\",\r\n";
    for (int i = 0; i < records; ++i) {
        // Fifty channels share each half hour. 200,000 records fill 4,000 half hours, a little
        // over 83 days from 1 June 2004, so they end on 23 August 2004.
        const TDateTime start = EncodeDate(2004, 6, 1) + (i / 50) / 48.0;
        out += '"';
        AppendDateTime(out, start, format);
        out += "\",";
        AppendTextValue(out, "テレビ" + std::to_string(i % 50));
        out += ",\"";
        AppendDateTime(out, start + 1 / 48.0, format);
        out += "\",";
        AppendTextValue(out, "番組タイトル第" + std::to_string(i) + "回");
        out += ",\"出演：山田太郎ほか\",\"0\",\"http://127.0.0.1:8642/prog/x.htm\",,\"0\",,\r\n";
    }
    platform::Fs().writeFile(path, out);
}

void BM_BuildStage(benchmark::State& state) {
    Host host;
    platform::ScopedServices scope{{.process = &host.process}};
    SilentView view;
    TFormDLL form(view);
    PrepareForm(form, host);
    host.WritePages();
    // One untimed parse produces the area file that the timed build stage takes as input, so the
    // merged records have the form the real parse stage writes.
    ParseListings(form.Run());
    const std::string areaFile = host.process.temp + AreaCodes[kTokyo] + ".dat";
    std::string area;
    platform::Fs().readFile(areaFile, area);
    // One line per record, less the header line. All reported rates rest on this count.
    const int64_t areaRecords = std::count(area.begin(), area.end(), '\n') - 1;
    const std::string dataSet = DataSetFileName(0);
    const std::string original = host.process.temp + "dataset.orig";
    WriteDataSetFile(original, kDataSetRecords);
    std::string data;
    // Held in memory so that restoring the file in each iteration is a plain write and need not
    // generate 200,000 records again.
    platform::Fs().readFile(original, data);
    for (auto _ : state) {
        state.PauseTiming();
        // Both inputs are put back before each run. Otherwise the second iteration would merge
        // into a data set that already holds the area's records, which is different work.
        platform::Fs().writeFile(dataSet, data);
        platform::Fs().writeFile(areaFile, area);
        state.ResumeTiming();
        BuildDataSets(form.Run());
    }
    state.SetItemsProcessed(state.iterations() * areaRecords);
    state.counters["area_records"] = static_cast<double>(areaRecords);
    // A rate is the count divided by the time, and kInvert turns it into seconds per record.
    // 15,000 records in 0.3 s give 0.00002, which the console shows as 20u. The time is CPU time,
    // as the benchmark does not ask for real time.
    state.counters["us_per_record"] = benchmark::Counter(
        static_cast<double>(state.iterations() * areaRecords),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.SetLabel("items = area records merged into 200,000");
}
BENCHMARK(BM_BuildStage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A second data set over every area, all of whose 12,267 pages are in FetchedPages: the stage
// only looks each page up, so this is the cost of the look-up over a full run.
void BM_DownloadWalkOverFetchedPages(benchmark::State& state) {
    Host host;
    std::string ini = "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\n";
    for (int a = 0; a < kAreaCount; ++a) ini += "Area " + std::to_string(a) + "=True\r\n";
    // Replaces the one-area settings that Host wrote with all 47 areas, before the stage runs.
    std::ofstream(host.root / "host" / "olm.ini", std::ios::binary) << ini;
    platform::ScopedServices scope{{.process = &host.process}};
    SilentView view;
    TFormDLL form(view);
    form.State().DataDir = host.dataDir;
    form.State().DataSetCount = 1;
    // The scope replaces only the process service, so the stage works with the current clock and
    // not with Host's day in 2005. The list must start from that clock too, or its paths would
    // name other days and not match.
    const TDateTime windowStart = WindowStartOf(platform::Clk().now());
    std::vector<std::string> fetched;
    for (int a = 0; a < kAreaCount; ++a) {
        for (int d = 0; d < 29; ++d) {
            for (int s = 0; s < kSlotCount; ++s) {
                // The paths are built with CachePath from the same folder, area, day and slot
                // values as the cache uses, since a page counts as fetched only if its path is in
                // the list. 47 areas, 29 days and 9 slots make 12,267.
                fetched.push_back(
                    CachePath(host.dataDir, AreaCodes[a], windowStart + d, SlotCodes[s]));
            }
        }
    }
    form.State().FetchedPages = fetched;
    for (auto _ : state) DownloadListings(form.Run());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fetched.size()));
    state.SetLabel("items = pages looked at");
}
BENCHMARK(BM_DownloadWalkOverFetchedPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrel
