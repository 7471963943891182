// Tokenizer and grid over the 522 pages the demo caches, against a plain memchr split of the same
// bytes into tag and text views, in one run. After the benchmarks it prints each figure in MB/s
// and its ratio to the split (median of five runs, and the slowest and the fastest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "parse/grid_file.h"
#include "parse/html_parser.h"
#include "platform/services.h"
#include "run/held_pages.h"
#include "support/demo_pages.h"
#include "support/fakes.h"

namespace kestrel {
namespace {

const std::vector<testing::DemoPage>& Pages() {
    static const std::vector<testing::DemoPage> pages = testing::DemoPages();
    return pages;
}

int64_t TotalBytes() {
    static const int64_t total = [] {
        int64_t n = 0;
        for (const testing::DemoPage& p : Pages()) n += static_cast<int64_t>(p.bytes.size());
        return n;
    }();
    return total;
}

// Five runs each, reported as median, min and max.
void Repeated(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)->ReportAggregatesOnly(true);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics(
        "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// The floor: every '<' to '>' a tag view, everything between a text view.
void BM_MemchrSplit(benchmark::State& state) {
    for (auto _ : state) {
        size_t tags = 0, texts = 0;
        for (const testing::DemoPage& page : Pages()) {
            const char* p = page.bytes.data();
            const char* end = p + page.bytes.size();
            while (p < end) {
                const char* open = static_cast<const char*>(std::memchr(p, '<', end - p));
                if (!open) open = end;
                if (open > p) {
                    std::string_view text(p, static_cast<size_t>(open - p));
                    benchmark::DoNotOptimize(text);
                    ++texts;
                }
                if (open == end) break;
                const char* close = static_cast<const char*>(std::memchr(open, '>', end - open));
                if (!close) close = end;
                std::string_view tag(open + 1, static_cast<size_t>(close - open - 1));
                benchmark::DoNotOptimize(tag);
                ++tags;
                p = close + 1;
            }
        }
        benchmark::DoNotOptimize(tags + texts);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_MemchrSplit)->Apply(Repeated);

// Every token of every page, each text decoded.
void BM_Tokenize(benchmark::State& state) {
    for (auto _ : state) {
        size_t tokens = 0;
        for (const testing::DemoPage& page : Pages()) {
            THTMLScanner scanner(page.bytes);
            for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
                if (t == THTMLScanner::Token::Tag) {
                    benchmark::DoNotOptimize(scanner.Tag().RawText.data());
                } else {
                    benchmark::DoNotOptimize(scanner.Text().data());
                }
                ++tokens;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_Tokenize)->Apply(Repeated);

// As the parse stage calls it: one writer for all pages; take each page's bytes as the download
// workers left them (`HeldPages`, swapped in: refilled between passes, outside the timing),
// tokenize, lay out, make the grid file's text, pumping. The stage writes no grid file: the text
// goes to its reader in memory.
void BM_WriteGridFile(benchmark::State& state) {
    testing::MemoryFileSystem fs;
    fs.everyFolderExists = true;
    platform::ScopedServices scope({.fs = &fs});
    std::vector<std::string> paths;
    for (const testing::DemoPage& page : Pages()) {
        paths.push_back("C:\\Cache\\" + page.name + std::to_string(page.area));
        fs.files[paths.back()] = page.bytes;  // a page without rows is deleted from here
    }
    GridFileWriter writer;
    HeldPages held(size_t{1} << 30);
    int64_t rows = 0;
    size_t gridBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < paths.size(); ++i)
            held.keep(paths[i], std::string(Pages()[i].bytes));
        state.ResumeTiming();
        for (const std::string& path : paths) {
            rows += writer.Lay(path, [&](std::string& data) { return held.take(path, data); });
            gridBytes += writer.Text().size();
        }
    }
    const double pages = static_cast<double>(state.iterations() * paths.size());
    state.SetBytesProcessed(state.iterations() * TotalBytes());
    state.counters["rows_per_page"] = static_cast<double>(rows) / pages;
    state.counters["grid_bytes_per_page"] = static_cast<double>(gridBytes) / pages;
}
BENCHMARK(BM_WriteGridFile)->Apply(Repeated);

// Prints each benchmark's median, slowest and fastest MB/s over the repetitions and the ratio
// of the split's median to its median.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            rates_[run.run_name.function_name][run.aggregate_name] = it->second.value / 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double split = rates_["BM_MemchrSplit"]["median"];
        std::printf("\n%-18s %8s %8s %8s %8s\n", "MB/s", "median", "min", "max", "split/x");
        for (auto& [name, rate] : rates_) {
            std::printf("%-18s %8.0f %8.0f %8.0f %8.1f\n", name.c_str(), rate["median"],
                        rate["min"], rate["max"], rate["median"] > 0 ? split / rate["median"] : 0);
        }
        std::printf("(%zu pages, %.2f MB)\n", Pages().size(),
                    static_cast<double>(TotalBytes()) / 1e6);
    }

  private:
    std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kestrel::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
