/*
 * Generates the input files for a merge and times one merge in four steps: load, merge, stale
 * removal and save. Both files come from the same line writer and number their programmes by
 * half-hour slot and channel, which is how area records can hit existing data set records by
 * channel and start. RunMerge first copies the kept data set file, so the original stays unmerged
 * for the next run. It then opens both tables, walks the area table once and closes them, taking a
 * clock reading between the steps.
 */
#include "merge_workload.h"

#include <algorithm>
#include <cstdio>
#include <thread>  // std::chrono without <chrono>

#include "base/datetime.h"
#include "merge/merge_record.h"
#include "merge/stale_records.h"
#include "platform/services.h"
#include "platform/temp_folder.h"
#include "run/covered_spans.h"
#include "table/programme_format.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel::bench {

// The folder is created on the first call in the process. The returned path ends in a backslash,
// so callers append a bare file name.
std::string Folder() {
    static const std::string folder = [] {
        std::string f = platform::GetTempFolder() + "kestrel-merge-bench";
        platform::Fs().createFolder(f);
        return f + "\\";
    }();
    return folder;
}

namespace {

constexpr int kChannels = 40;

std::string ChannelName(int c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "テレビ%02d", c);
    return buf;
}

// A slot is half an hour and a TDateTime counts days, hence 48 to the day: slot 49 is 2 January,
// 0:30.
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
        // Records go slot by slot with all 40 channels in each. Record 85 is channel 5 in the
        // third slot, slotOffset + 2 * slotStep.
        AppendLine(out, i % kChannels, slotOffset + (i / kChannels) * slotStep, titleTail);
        // Flushing at 64 KB bounds the buffer whatever the record count; the remainder is written
        // after the loop.
        if (out.size() > 65536) {
            writer->write(out);
            out.clear();
        }
    }
    writer->write(out);
    writer->finish();
}

}  // namespace

// An existing file is reused as it is. After a change to AppendLine or the header, delete the kept
// files, or the old contents are measured.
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
    // Spreads the 250 area slots over the data set. For 200,000 records there are 5,000 slots, so
    // step is 20 and the first area slot is 2,500: 125 slots fall below 5,000 and update, 125 lie
    // beyond and are new. The even split needs at least 5,000 data set records; below that the
    // offset turns negative.
    const int step = std::max(1, slots / (kAreaRecords / kChannels));
    WriteFile(path, kAreaRecords, slots - (kAreaRecords / kChannels) * step / 2, step, "（再）");
    return path;
}

void CopyFile(const std::string& from, const std::string& to) {
    std::string data;
    platform::Fs().readFile(from, data);
    platform::Fs().writeFile(to, data);
}

namespace {
double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
}  // namespace

MergeTimes RunMerge(int records, bool dropStale) {
    const std::string original = DataSetFile(records);
    const std::string dataSet = Folder() + "tvdata0.csv";
    const std::string area = AreaFile(records);
    CopyFile(original, dataSet);

    MergeTimes times;
    auto t0 = std::chrono::steady_clock::now();
    // The filter callback captures this string by reference, so it must outlive mas. The same
    // string goes to the merge and the stale removal, and a channel name in it narrows mas to that
    // channel; empty accepts every record.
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
    // As the build stage does it: each area record is kept for the judgement after the merge.
    RunProgrammes run;
    CoveredSpans covered;
    ProgrammeRecord record;
    TDateTime windowStart = 0;
    for (size_t i = 0; !sub.AtEnd(); ++i) {
        // This bookkeeping counts towards mergeMs, so merge times with and without dropStale are
        // not directly comparable.
        if (dropStale) {
            sub.ReadRecord(record);
            run.Add(record);
            // What the parse stage would have handed on.
            covered.Add(12, record.channel,
                        {record.start - (i % 10 == 0 ? 1 / 48.0 : 0), record.end});
            // Keeps the earliest start seen, with 0 meaning none yet. The half hour added to every
            // tenth span does not move it.
            if (windowStart == 0 || record.start < windowStart) windowStart = record.start;
        }
        MergeAreaRecord(sub, mas, channelFilter);
        sub.MoveNext();
    }
    auto t2 = std::chrono::steady_clock::now();
    if (dropStale) {
        AreaFlags flags{};
        // Must be the area number given to covered.Add above, or the spans collected there are not
        // selected.
        flags[12] = true;
        run.Seal();
        const StaleCounts counts =
            DropStaleRecords(mas, covered.Of(flags), run, windowStart, channelFilter);
        times.removed = counts.removed;
    }
    auto t3 = std::chrono::steady_clock::now();
    // The filter may still hold the last channel, so it is switched off before counting to get the
    // whole table. This, the count and both closes are all part of saveMs.
    mas.SetFiltered(false);
    times.recordsAfter = mas.RecordCount();
    mas.Close();
    sub.Close();
    auto t4 = std::chrono::steady_clock::now();
    times.loadMs = Ms(t1 - t0);
    times.mergeMs = Ms(t2 - t1);
    times.staleMs = Ms(t3 - t2);
    times.saveMs = Ms(t4 - t3);
    return times;
}

}  // namespace kestrel::bench
