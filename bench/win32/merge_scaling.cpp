// The merge benchmark without a benchmark library, for kestrel.exe's build under Wine: for each
// data set size given (default 50,000, 200,000 and 1,000,000 records) it merges the 10,000-record
// area file three times, without and with the removal of stale records, and prints the minimum
// and median of each step, and the time per record, which should stay about the same from size to
// size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "merge_workload.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {50000, 200000, 1000000};
    constexpr int kRuns = 3;
    std::printf("%10s %6s %10s %10s %10s %10s %10s %10s %12s\n", "records", "stale", "min_ms",
                "median_ms", "load_ms", "merge_ms", "stale_ms", "save_ms", "us_per_rec");
    for (int records : sizes) {
        kestrel::bench::DataSetFile(records);
        kestrel::bench::AreaFile(records);
        // The removal of stale records off (DropStale=False), then on, as runs have it.
        for (bool dropStale : {false, true}) {
            std::vector<double> total, load, merge, stale, save;
            for (int r = 0; r < kRuns; ++r) {
                const kestrel::bench::MergeTimes t = kestrel::bench::RunMerge(records, dropStale);
                total.push_back(t.totalMs());
                load.push_back(t.loadMs);
                merge.push_back(t.mergeMs);
                stale.push_back(t.staleMs);
                save.push_back(t.saveMs);
            }
            const double median = Median(total);
            std::printf("%10d %6s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f %12.2f\n", records,
                        dropStale ? "on" : "off", *std::min_element(total.begin(), total.end()),
                        median, Median(load), Median(merge), Median(stale), Median(save),
                        median * 1000.0 / (records + kestrel::bench::kAreaRecords));
            std::fflush(stdout);
        }
    }
    return 0;
}
