// Tokenizing and grid extraction of a listing page of about 60 KB: 16 channels over a 3-hour
// slot in 5-minute rows, programmes of 5 to 20 minutes, Japanese titles and memos, markers and
// links, in the shape of tests/parse/fixtures/listing_page.htm.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "parse/grid_file.h"
#include "parse/html_parser.h"
#include "platform/services.h"
#include "support/fakes.h"

namespace kestrel {
namespace {

class MemoryFs : public kestrel::testing::MemoryFileSystem {
  public:
    // Sets the fake's flag up front, so the benchmarks can use paths under C:\Cache and C:\Temp
    // without creating a folder first.
    MemoryFs() { everyFolderExists = true; }
};

// Builds the page in two passes: first the programme lengths of each channel, then the HTML row by
// row, because a table lists its cells by row while the programmes run down the columns. The draws
// come from a generator with a fixed seed, so repeated runs measure the same bytes. Adding or
// moving a draw changes everything drawn after it, and figures from before and after such an edit
// are not comparable.
std::string ListingPage() {
    const char* words[] = {"ニュース",     "天気予報", "ドラマ「冬の旅」", "アニメ",     "スポーツ",
                           "情報番組",     "おはよう", "ワイドショー",     "料理の時間", "旅の便り",
                           "こどもの広場", "音楽の窓", "映画劇場",         "経済最前線"};
    const char* memos[] = {"", "出演:山田太郎,鈴木花子", "最新の話題をお伝えします",
                           "第１２回「春の訪れ」", "字幕放送&amp;解説放送"};
    const char* markers[] = {"moji", "sai", "shin", "shu", "w", "n", "2", "shuwa"};
    constexpr int kChannels = 16;
    constexpr int kRows = 36;
    unsigned seed = 12345;
    // A linear congruential generator in wrapping unsigned arithmetic. The result comes from the
    // upper 16 bits because the low bits of such a generator repeat with short periods. It returns
    // 0 to n - 1, so n must not be 0.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Programme cells per channel: first row and length in 5-minute rows.
    std::vector<std::vector<std::pair<int, int>>> cells(kChannels);
    for (auto& column : cells) {
        for (int r = 0; r < kRows;) {
            // A length of 1 to 4 rows, cut to what is left of the slot: at row 34 a draw of 4
            // becomes 2. Each column therefore adds up to exactly 36 rows, without gaps, and the
            // rowspans fit the table.
            int len = std::min<int>(1 + static_cast<int>(next(4)), kRows - r);
            column.push_back({r, len});
            r += len;
        }
    }
    std::string page =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        "\r\n<title>テレビ番組表 東京 1月5日(水) 4時～7時</title></head>\r\n<body>\r\n"
        "<h1>東京 番組表</h1>\r\n<table border=\"1\" cellspacing=\"0\" width=\"100%\">\r\n"
        "<tr class=\"head\">\r\n<th>&nbsp;</th>\r\n";
    for (int c = 0; c < kChannels; ++c) {
        page += "<th><b>チャンネル" + std::to_string(c + 1) + "</b><br><small>" +
                std::to_string(c + 1) + "ch</small></th>\r\n";
    }
    page += "</tr>\r\n";
    for (int r = 0; r < kRows; ++r) {
        page += "<tr>\r\n";
        // The hour column has a cell in rows 0, 12 and 24 only (4時, 5時 and 6時), each spanning
        // twelve 5-minute rows.
        if (r % 12 == 0) {
            page += "<td rowspan=\"12\" colspan=\"1\" align=\"center\">" +
                    std::to_string(4 + r / 12) + "時</td>\r\n";
        }
        for (int c = 0; c < kChannels; ++c) {
            for (auto [row, len] : cells[c]) {
                // Only a programme that starts in this row gets a cell. Rows it merely runs
                // through get none for this channel, since the rowspan of the earlier cell already
                // fills them.
                if (row != r) continue;
                // Minutes since midnight, with the slot starting at 4:00. Row 13 gives 240 + 65 =
                // 305, printed as 5:05; the zero is added by hand for minutes below 10.
                int minutes = 4 * 60 + row * 5;
                std::string start = std::to_string(minutes / 60) + ":" +
                                    (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
                int endMinutes = minutes + len * 5;
                std::string end = std::to_string(endMinutes / 60) + ":" +
                                  (endMinutes % 60 < 10 ? "0" : "") +
                                  std::to_string(endMinutes % 60);
                page += "<td rowspan=\"" + std::to_string(len) +
                        "\" colspan=\"1\" valign=\"top\" bgcolor=\"#ffffe0\"><b>" + start +
                        "</b> <a href='http://127.0.0.1:8642/tokyo/prog/0105_" +
                        std::to_string(100 + c) + "_" + std::to_string(minutes) + ".htm'><b>" +
                        words[next(14)] + words[next(14)] + "</b></a>";
                // About half the cells get a marker image, so both kinds of cell are measured.
                if (next(2)) {
                    page += std::string("<img src=\"/img/") + markers[next(8)] +
                            ".gif\" width=\"14\" height=\"14\" alt=\"[字]\">";
                }
                // The first memo is empty, so some cells hold nothing but the end time in their
                // small text.
                page += std::string("<br>\r\n<small>") + memos[next(5)] + "(～" + end +
                        ")</small></td>\r\n";
            }
        }
        page += "</tr>\r\n";
    }
    page += "</table>\r\n<address>Copyright &copy; 2005</address>\r\n</body></html>\r\n";
    return page;
}

// Built on the first call and kept, so the benchmarks share one string and later calls cost next
// to nothing.
const std::string& Page() {
    static const std::string page = ListingPage();
    return page;
}

// Counts the opening td tags, which includes the three hour cells but not the th cells of the head
// row.
size_t CountCells(const std::string& page) {
    size_t n = 0;
    for (size_t p = page.find("<td"); p != std::string::npos; p = page.find("<td", p + 3)) ++n;
    return n;
}

void BM_Tokenize(benchmark::State& state) {
    for (auto _ : state) {
        THTMLScanner scanner(Page());
        for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
            // Text() is called on each text token so that its cost is part of the figure; tags are
            // only stepped over.
            if (t == THTMLScanner::Token::Text) benchmark::DoNotOptimize(scanner.Text().data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size()));
    state.counters["page_bytes"] = static_cast<double>(Page().size());
    state.counters["cells"] = static_cast<double>(CountCells(Page()));
}
BENCHMARK(BM_Tokenize);

// Read, tokenize, lay out and write the grid file, pumping as the product does.
void BM_WriteGridFile(benchmark::State& state) {
    MemoryFs fs;
    platform::ScopedServices scope({.fs = &fs});
    const std::string page = "C:\\Cache\\tokyo\\kestrel010504tb.htm";
    int rows = 0;
    for (auto _ : state) {
        // The page is stored anew before each call, so every pass starts from the same input. This
        // copy is inside the timing.
        fs.files[page] = Page();
        rows = WriteGridFile(page, "C:\\Temp\\kestrel.csv");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size()));
    state.counters["rows"] = rows;
    state.counters["grid_bytes"] = static_cast<double>(fs.files["C:\\Temp\\kestrel.csv"].size());
}
BENCHMARK(BM_WriteGridFile);

// One cell that collects many texts, references and markers: the time per byte must not grow
// with the size.
void BM_WriteGridFileLongCell(benchmark::State& state) {
    std::string html = "<table><tr><td><b>5:00</b>";
    // Whole units are appended until the size is reached, so the page ends up slightly larger than
    // the argument. The byte rate below therefore uses html.size() and not the range value.
    while (html.size() < static_cast<size_t>(state.range(0))) {
        html += "<b>ニュース</b>&amp;天気 &#65;<br><img src=/img/w.gif><img src=/img/moji.gif>\r\n";
    }
    html += "</td></tr></table>";
    MemoryFs fs;
    platform::ScopedServices scope({.fs = &fs});
    for (auto _ : state) {
        fs.files["p.htm"] = html;
        benchmark::DoNotOptimize(WriteGridFile("p.htm", "g.csv"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
// With the library's default multiplier of 8 this runs 8 KB, 32 KB, 256 KB and 1 MB. Compare the
// bytes per second across them: a falling rate means the cost grows faster than the cell.
BENCHMARK(BM_WriteGridFileLongCell)->Range(8 << 10, 1 << 20);

}  // namespace
}  // namespace kestrel
