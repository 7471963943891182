// The build stage's merge of one area file into a data set file: load the data set table,
// filter it to each area record's channel, look the start up, update or append, save.
// BM_Merge: 10,000 area records into data set files of 50,000 and 200,000 records; the time
// should grow with the total size, about linearly.
// BM_LoadSave: the memory a 200,000-record file needs to be loaded and saved, as the growth of
// the resident set (run it alone for a clean figure:
// --benchmark_filter=BM_LoadSave).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>  // std::chrono without <chrono>
#include <vector>

#include "base/datetime.h"
#include "platform/services.h"
#include "platform/temp_folder.h"
#include "table/merge_record.h"
#include "table/programme_format.h"
#include "table/programme_table.h"

namespace kestrel {
namespace {

constexpr int kChannels = 40;
constexpr int kAreaRecords = 10000;

std::string Folder() {
    static const std::string folder = [] {
        std::string f = platform::GetTempFolder() + "kestrel-merge-bench";
        platform::Fs().createFolder(f);
        return f + "\\";
    }();
    return folder;
}

std::string ChannelName(int c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "テレビ%02d", c);
    return buf;
}

TDateTime StartOf(int slot) { return EncodeDate(2005, 1, 1) + slot / 48.0; }

// One record line as the data set table writes it: a programme every half hour per channel.
void AppendLine(std::string& out, int channel, int slot, const char* titleTail) {
    const platform::TimeFormat format;
    out += '"';
    AppendDateTime(out, StartOf(slot), format);
    out += "\",";
    AppendTextValue(out, ChannelName(channel));
    out += ",\"";
    AppendDateTime(out, StartOf(slot + 1), format);
    out += "\",";
    AppendTextValue(out, "番組タイトル第" + std::to_string(slot) + "回" + titleTail);
    out += ',';
    AppendTextValue(out, "出演：山田太郎、鈴木花子。今日の話題をわかりやすく伝えます。(～" +
                             std::to_string(slot % 24) + ":30)");
    out += ",\"0\",";
    AppendTextValue(out, "http://127.0.0.1:8642/tokyo/prog/" + std::to_string(channel) + "_" +
                             std::to_string(slot) + ".htm");
    out += ",,\"0\",,\r\n";
}

// Written line by line so that making the file needs little memory itself.
void WriteFile(const std::string& path, int records, int slotOffset, int slotStep,
               const char* titleTail) {
    auto writer = platform::Fs().createDurableWriter(path);
    std::string out =
        "\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"URL\","
        "\"GCODE\",\"予備\",\"予備\",\r\n";
    for (int i = 0; i < records; ++i) {
        AppendLine(out, i % kChannels, slotOffset + (i / kChannels) * slotStep, titleTail);
        if (out.size() > 65536) {
            writer->write(out);
            out.clear();
        }
    }
    writer->write(out);
    writer->finish();
}

std::string DataSetFile(int records) {
    const std::string path = Folder() + "tvdata" + std::to_string(records) + ".orig";
    if (!platform::Fs().fileExists(path)) WriteFile(path, records, 0, 1, "");
    return path;
}

// Half the area records update programmes of the data set (same channel and start, a longer
// title), half are new (later starts).
std::string AreaFile(int dataSetRecords) {
    const std::string path = Folder() + "area" + std::to_string(dataSetRecords) + ".dat";
    const int slots = dataSetRecords / kChannels;
    const int step = std::max(1, slots / (kAreaRecords / kChannels));
    WriteFile(path, kAreaRecords, slots - (kAreaRecords / kChannels) * step / 2, step, "（再）");
    return path;
}

void CopyFile(const std::string& from, const std::string& to) {
    std::string data;
    platform::Fs().readFile(from, data);
    platform::Fs().writeFile(to, data);
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_Merge(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const std::string original = DataSetFile(records);
    const std::string dataSet = Folder() + "tvdata0.csv";
    const std::string area = AreaFile(records);
    double loadMs = 0, mergeMs = 0, saveMs = 0;
    size_t merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyFile(original, dataSet);
        state.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        std::string channelFilter;
        ProgrammeTable mas(MasTableSettings());
        ProgrammeTable sub(SubTableSettings());
        mas.SetOnFilterRecord([&](ProgrammeTable& t, bool& accept) {
            accept = channelFilter.empty() || t.ReadText("TVChannel") == channelFilter;
        });
        mas.SetPersistentFile(dataSet);
        mas.SetFiltered(true);
        mas.Open();
        sub.SetPersistentFile(area);
        sub.Open();
        auto t1 = std::chrono::steady_clock::now();
        while (!sub.AtEnd()) {
            MergeAreaRecord(sub, mas, channelFilter);
            sub.MoveNext();
        }
        auto t2 = std::chrono::steady_clock::now();
        mas.SetFiltered(false);
        merged = mas.RecordCount();
        mas.Close();
        sub.Close();
        auto t3 = std::chrono::steady_clock::now();
        loadMs += Ms(t1 - t0);
        mergeMs += Ms(t2 - t1);
        saveMs += Ms(t3 - t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["merge_ms"] = mergeMs / n;
    state.counters["save_ms"] = saveMs / n;
    state.counters["records_after"] = static_cast<double>(merged);
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(records + kAreaRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Merge)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
