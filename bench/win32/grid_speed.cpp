// The demo pages' tokenizer and grid figures in kestrel.exe's build (32-bit, MinGW, the Windows
// heap), run under Wine: a memchr split of the pages into tag and text views, the tokenizer
// alone, and the grid file writer as the parse stage calls it (pages read from memory, pumps
// included). Prints the minimum and median MB/s of each over several runs, and the ratio of the
// split's median to each median.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "parse/grid_file.h"
#include "parse/html_parser.h"
#include "platform/services.h"
#include "support/demo_pages.h"
#include "support/fakes.h"

namespace {

using kestrel::testing::DemoPage;

double NowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

size_t Split(const std::vector<DemoPage>& pages) {
    size_t n = 0;
    for (const DemoPage& page : pages) {
        const char* p = page.bytes.data();
        const char* end = p + page.bytes.size();
        while (p < end) {
            const char* open = static_cast<const char*>(std::memchr(p, '<', end - p));
            if (!open) open = end;
            if (open > p) n += static_cast<size_t>(open - p) & 1;
            if (open == end) break;
            const char* close = static_cast<const char*>(std::memchr(open, '>', end - open));
            if (!close) close = end;
            n += static_cast<size_t>(close - open) & 1;
            p = close + 1;
        }
    }
    return n;
}

size_t Tokenize(const std::vector<DemoPage>& pages) {
    size_t n = 0;
    for (const DemoPage& page : pages) {
        kestrel::THTMLScanner scanner(page.bytes);
        for (kestrel::THTMLScanner::Token t;
             (t = scanner.Next()) != kestrel::THTMLScanner::Token::End;) {
            n += t == kestrel::THTMLScanner::Token::Tag ? scanner.Tag().RawText.size()
                                                        : scanner.Text().size();
        }
    }
    return n;
}

struct Figures {
    const char* name;
    std::vector<double> mbps;
};

template <typename Run>
Figures Measure(const char* name, double megabytes, Run run) {
    Figures f{name, {}};
    for (int r = 0; r < 7; ++r) {
        const double start = NowMs();
        volatile size_t sink = run();
        (void)sink;
        f.mbps.push_back(megabytes / ((NowMs() - start) / 1000.0));
    }
    std::sort(f.mbps.begin(), f.mbps.end());
    return f;
}

}  // namespace

int main() {
    const std::vector<DemoPage> pages = kestrel::testing::DemoPages();
    size_t bytes = 0;
    for (const DemoPage& p : pages) bytes += p.bytes.size();
    const double mb = static_cast<double>(bytes) / 1e6;

    kestrel::testing::MemoryFileSystem fs;
    fs.everyFolderExists = true;
    kestrel::platform::ScopedServices scope({.fs = &fs});
    std::vector<std::string> paths;
    for (const DemoPage& p : pages) {
        paths.push_back("C:\\Cache\\" + std::to_string(p.area) + "\\" + p.name);
        fs.files[paths.back()] = p.bytes;
    }
    kestrel::GridFileWriter writer;

    std::vector<Figures> all;
    all.push_back(Measure("memchr split", mb, [&] { return Split(pages); }));
    all.push_back(Measure("tokenizer", mb, [&] { return Tokenize(pages); }));
    all.push_back(Measure("WriteGridFile", mb, [&] {
        size_t rows = 0;
        for (const std::string& path : paths) {
            rows += writer.Lay(path, [&](std::string& data) { return fs.readFile(path, data); });
        }
        return rows;
    }));
    std::printf("%zu pages, %.2f MB\n%-16s %8s %8s %8s\n", pages.size(), mb, "MB/s", "median",
                "min", "split/x");
    const double split = all[0].mbps[all[0].mbps.size() / 2];
    for (const Figures& f : all) {
        const double median = f.mbps[f.mbps.size() / 2];
        std::printf("%-16s %8.0f %8.0f %8.1f\n", f.name, median, f.mbps.front(), split / median);
    }
    return 0;
}
