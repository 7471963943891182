// The workload of the merge benchmarks, native and in kestrel.exe's build: a data set file of a
// given size, an area file of kAreaRecords records (half of them updates, half new programmes),
// and one merge as the build stage does it, timed in its steps. With the removal of stale records
// on, every area record's time counts as re-read, every tenth from the half hour before it, so
// that the data set's record there (which the area does not list) goes.
#pragma once

#include <cstddef>
#include <string>

namespace kestrel::bench {

constexpr int kAreaRecords = 10000;

// In a folder of the temporary folder, made once and kept between runs.
std::string Folder();
std::string DataSetFile(int records);
std::string AreaFile(int dataSetRecords);
void CopyFile(const std::string& from, const std::string& to);

struct MergeTimes {
    double loadMs = 0, mergeMs = 0, staleMs = 0, saveMs = 0;
    size_t recordsAfter = 0, removed = 0;
    double totalMs() const { return loadMs + mergeMs + staleMs + saveMs; }
};

// Merges AreaFile(records) into a fresh copy of DataSetFile(records); the copy is not timed.
MergeTimes RunMerge(int records, bool dropStale = false);

}  // namespace kestrel::bench
