// The build stage's merge of one area file into a data set file: load the data set table,
// filter it to each area record's channel, look the start up, update or append, save.
// BM_Merge: 10,000 area records into data set files of 50,000, 200,000 and 1,000,000 records,
// with and without the removal of stale records after it; the time should grow with the total
// size, about linearly, and the removal cost little beside the load and the save. bench/win32 runs
// the same workload in kestrel.exe's build (scripts/bench-wine). BM_LoadSave: the memory a
// 200,000-record file needs to be loaded and saved, as the growth of the resident set (run it alone
// for a clean figure:
// --benchmark_filter=BM_LoadSave).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

#include "merge_workload.h"
#include "platform/services.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

using bench::CopyFile;
using bench::DataSetFile;
using bench::Folder;
using bench::kAreaRecords;

void BM_Merge(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const bool dropStale = state.range(1) != 0;
    bench::MergeTimes sum;
    for (auto _ : state) {
        state.PauseTiming();
        bench::DataSetFile(records);  // made once, outside the timing
        bench::AreaFile(records);
        state.ResumeTiming();
        const bench::MergeTimes t = bench::RunMerge(records, dropStale);
        sum.loadMs += t.loadMs;
        sum.mergeMs += t.mergeMs;
        sum.staleMs += t.staleMs;
        sum.saveMs += t.saveMs;
        sum.recordsAfter = t.recordsAfter;
        sum.removed = t.removed;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = sum.loadMs / n;
    state.counters["merge_ms"] = sum.mergeMs / n;
    state.counters["stale_ms"] = sum.staleMs / n;
    state.counters["save_ms"] = sum.saveMs / n;
    state.counters["records_after"] = static_cast<double>(sum.recordsAfter);
    state.counters["removed"] = static_cast<double>(sum.removed);
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(records + kAreaRecords), benchmark::Counter::kIsIterationInvariantRate);
}
// The second argument: 1 with the removal of stale records after the merge, as runs have it by
// default; 0 without (DropStale=False).
BENCHMARK(BM_Merge)
    ->ArgsProduct({{50000, 200000, 1000000}, {0, 1}})
    ->ArgNames({"records", "drop_stale"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Resident set figures of /proc/self/status, in kB.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return 0;
}

void BM_LoadSave(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const std::string original = DataSetFile(records);
    const std::string dataSet = Folder() + "tvdata0.csv";
    CopyFile(original, dataSet);
    double fileMb = 0;
    std::vector<platform::DirEntry> entries;
    platform::Fs().listFolder(Folder(), entries);
    for (const auto& e : entries) {
        if (e.name == "tvdata0.csv") fileMb = static_cast<double>(e.size) / 1e6;
    }

    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from the current set
    const long baseKb = StatusKb("VmRSS:");
    for (auto _ : state) {
        ProgrammeTable mas(MasTableSettings());
        mas.SetPersistentFile(dataSet);
        mas.Open();
        benchmark::DoNotOptimize(mas.RecordCount());
        mas.Close();
    }
    const double peakMb = static_cast<double>(StatusKb("VmHWM:") - baseKb) * 1024.0 / 1e6;
    state.counters["file_mb"] = fileMb;
    state.counters["peak_growth_mb"] = peakMb;
    state.counters["peak_per_file"] = peakMb / fileMb;
}
BENCHMARK(BM_LoadSave)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrel
