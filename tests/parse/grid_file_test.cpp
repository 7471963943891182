/*
 * Feeds small HTML pages to WriteGridFile and compares the grid file it writes with expected
 * lines, byte for byte. Pages and grid files live in the fake file system, so each outcome, a
 * missing or deleted file included, can be looked up afterwards. Write runs one page on a fresh
 * platform, and FileOf builds the text to compare with. Further tests cover the quoting of single
 * cells against the CSV reader, and GridFileWriter, which must give the same text when one writer
 * serves page after page.
 */
#include "parse/grid_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/csv_line.h"
#include "base/error.h"
#include "fake_platform.h"
#include "parse/listing_grid.h"

namespace kestrel {
namespace {

using testing::FakePlatform;

// Both paths are only keys in the fake file system; nothing on the disk is touched.
const std::string kPage = "C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm";
const std::string kGrid = "C:\\Temp\\kestrel.csv";

// Lines joined, each ended by CR LF.
std::string FileOf(const std::vector<std::string>& lines) {
    // An empty string in the list becomes a bare CR LF, so the lines "a ,", "" stand for one
    // filled line and one empty one.
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A grid without a value means that no file was written, which differs from a file with empty
// text.
struct Outcome {
    int rows = 0;
    std::optional<std::string> grid;
    bool pageKept = false;
};

Outcome Write(const std::string& html) {
    FakePlatform p;
    p.fs.files[kPage] = html;
    Outcome o;
    o.rows = WriteGridFile(kPage, kGrid);
    // The count comes first because operator[] on the map would add an empty entry and make a
    // missing grid file look like an empty one.
    if (p.fs.files.count(kGrid)) o.grid = p.fs.files[kGrid];
    o.pageKept = p.fs.files.count(kPage) > 0;
    return o;
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(WriteGridFile, PageWithoutRowsIsDeletedAndWritesNoGrid) {
    const char* pages[] = {
        "<table><td>x</td></table>",  // no TR
        "<tr><td>x</td></tr>",        // TR outside a table
        "<table></table><tr><td>a</td></tr>",
        "",
        "\x81\x82<<>>&&;;\"\"",
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        FakePlatform p;
        p.fs.files[kPage] = page;
        // The old text shows whether the grid file was touched: opening it for writing would
        // already have lost it.
        p.fs.files[kGrid] = "old";
        EXPECT_EQ(WriteGridFile(kPage, kGrid), 0);
        EXPECT_FALSE(p.fs.fileExists(kPage));
        EXPECT_EQ(p.fs.files[kGrid], "old");  // an earlier grid file is left alone
    }
}

// A cell's text stands at its top left position and the other positions it covers are blanks. A
// cell with bold text is written as bold;plain;link, one without as its plain text and a blank. A
// line stops at the first position that nothing covers: after ROWSPAN=0 column 1 stays empty, so
// the c in column 2 is not written.
TEST(WriteGridFile, LaysCellsOverEveryPositionTheyCover) {
    struct Case {
        const char* what;
        std::string body;  // inside <table>...</table>
        int rows;
        // One line more than the rows counted: the last one is the grid row below the table. It is
        // empty unless a span reaches it, as when the ROWSPAN=2 of the joined cell "ab" leaves a
        // blank there.
        std::vector<std::string> lines;
    };
    // In the case of whole characters, ａ is 0x82 0x81 and y is 0x79, so the bytes 0x81 0x79 of 【
    // appear across the two. A plain byte search would find the marker there and leave it out. In
    // the case of the stray /TD, the first writes one blank, a covers columns 1 and 2, and the
    // second writes two blanks because the COLSPAN of 2 is still current.
    const Case cases[] = {
        {"bold and plain cells, a span carried down",
         "<tr><td rowspan=2><b>5:00</b>ニュース</td><td>天気</td></tr><tr><td>x</td></tr>",
         2,
         {"5:00;ニュース;,天気 ,", " ,x ,", ""}},
        {"a cell of only an image",
         "<tr><td><img src=\"/img/moji.gif\"></td></tr>",
         1,
         {"【文字】;;,", ""}},
        {"marker once or each time",
         "<tr><td><img src=/moji.gif><img src=/moji.gif><img src=/w.gif><img src=/w.gif>"
         "<b>X</b></td></tr>",
         1,
         {"【文字】【天気】【天気】X;;,", ""}},
        {"every marker, in the order of the images",
         "<tr><td><img src=\"/i/shu.gif\"><img src=\"/i/sai.gif\"><img src=\"/i/shin.gif\">"
         "<img src=\"/i/shuwa.gif\"><img src=\"/i/2.gif\"><img src=\"/i/n.gif\">"
         "<img src=/logo.gif></td></tr>",
         1,
         {"【終】【再】【新】【手話】【二】【ニュース】;;,", ""}},
        {"a marker already in the bold text is not added again",
         "<tr><td><b>【文</b><b>字】</b><img src=/moji.gif></td></tr>",
         1,
         {"【文字】;;,", ""}},
        {"a marker counts only on whole characters",
         "<tr><td><b>ａy文字】</b><img src=/moji.gif></td></tr>",
         1,
         {"ａy文字】【文字】;;,", ""}},
        {"markers go to the bold part",
         "<tr><td>映画<img src=/sai.gif></td></tr>",
         1,
         {"【再】;映画;,", ""}},
        {"an open B ends with its cell", "<tr><td><b>A</td><td>B</td></tr>", 1, {"A;;,B ,", ""}},
        {"a span not named keeps its value; no attributes reset both",
         "<tr><td rowspan=3>a</td><td width=10>b</td><td>c</td></tr>"
         "<tr><td>d</td></tr><tr><td>e</td></tr>",
         3,
         {"a ,b ,c ,", " , ,d ,", " , ,e ,", ""}},
        {"COLSPAN in column 0", "<tr><td colspan=2>a</td><td>b</td></tr>", 1, {"a , ,b ,", ""}},
        {"ROWSPAN=0 writes nothing but moves on",
         "<tr><td>a</td><td rowspan=0>b</td><td>c</td></tr>",
         1,
         {"a ,", ""}},
        {"a missing /TD joins two cells with the second one's spans",
         "<tr><td>a<td rowspan=2>b</td><td>c</td></tr>",
         1,
         {"ab ,c ,", " ,"}},
        {"a /TD outside a cell writes blanks over the current spans",
         "<tr></td><td colspan=2>a</td></td></tr>",
         1,
         {" ,a , , , ,", ""}},
        {"TH as TD", "<tr><th>a</th><th><b>B</b></th></tr>", 1, {"a ,B;;,", ""}},
        {"texts trimmed and joined, text outside cells ignored",
         "<tr>x<td>　ニュース　<br>\n 天気\t</td>y</tr>",
         1,
         {"ニュース天気 ,", ""}},
        {"/TABLE keeps the row open", "<tr><td>a</td></table></tr>", 1, {"a ,", ""}},
        {"tables follow one another, a nested one included",
         "<tr><td>a</td></tr></table><table><tr><td>b<table><tr><td>c</td></tr></table></td>"
         "</tr>",
         2,
         {"a ,", "bc ,", " ,"}},
        {"a cell without text is one blank; ; in a text moves the split (as written)",
         "<tr><td></td><td><b>a;b</b>c</td></tr>",
         1,
         {" ,a;b;c;,", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Write("<table>" + c.body + "</table>");
        EXPECT_EQ(o.rows, c.rows);
        // An optional without a value is unequal to any string, so a grid file that was not
        // written fails here too.
        EXPECT_EQ(o.grid, FileOf(c.lines));
        EXPECT_TRUE(o.pageKept);
    }
}

TEST(WriteGridFile, TakesTheLinkFromTheLastHref) {
    struct Case {
        std::string anchor;
        std::string link;
    };
    // A value that contains http is taken from there on, less its last character: p.htm becomes
    // p.ht, while in single quotes the character dropped is the closing quote. A value without
    // http, such as /p.htm, is taken whole. The last HREF wins, both between two A tags and within
    // one.
    const Case cases[] = {
        {"<a href=\"http://tv.example.jp/p.htm\">", "http://tv.example.jp/p.ht"},
        {"<a href=http://tv.example.jp/p.htm>", "http://tv.example.jp/p.ht"},
        {"<a href='http://tv.example.jp/p.htm'>", "http://tv.example.jp/p.htm"},
        {"<a href=/p.htm>", "/p.htm"},
        {"<a href=\"javascript:go('http://tv.example.jp/p.htm')\">", "http://tv.example.jp/p.htm'"},
        {"<a href=/a.htm></a><a href=/b.htm>", "/b.htm"},
        {"<a href=/a.htm href=/b.htm>", "/b.htm"},
        {"<a name=x>", ""},
        {"<a href=\"”ttp://x/\">", "”ttp://x/"},  // the h of ” (0x81 0x68) starts no match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Outcome o = Write("<table><tr><td><b>T</b>" + c.anchor + "L</a></td></tr></table>");
        EXPECT_EQ(o.grid, FileOf({"T;L;" + c.link + ",", ""}));
    }
    // Outside a cell an A tag changes nothing.
    Outcome o = Write("<table><tr><a href=/x><td><b>T</b></td></tr></table>");
    EXPECT_EQ(o.grid, FileOf({"T;;,", ""}));
}

TEST(WriteGridFile, ReadsSpansAsWholeDecimalNumbers) {
    struct Case {
        std::string attribute;
        int rows;  // rows covered below the cell's own, of the two that follow
    };
    // Leading blanks and a plus sign are accepted, but anything after the digits spoils the
    // number. A value that is no number, or is too large for an int, covers only the cell's own
    // row.
    const Case cases[] = {
        {"rowspan=2", 1},   {"ROWSPAN=\"3\"", 2},  {"rowspan=\" 2\"", 1},
        {"rowspan=+2", 1},  {"rowspan=\"2 \"", 0}, {"rowspan=2x", 0},
        {"rowspan=abc", 0}, {"rowspan=", 0},       {"rowspan=99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // The two empty rows make the span visible: ROWSPAN=3 covers both of them and ROWSPAN=2
        // only the first.
        Outcome o =
            Write("<table><tr><td " + c.attribute + ">a</td></tr><tr></tr><tr></tr></table>");
        std::vector<std::string> lines = {"a ,"};
        for (int i = 0; i < 2; ++i) lines.push_back(i < c.rows ? " ," : "");
        // The line below the third row, which none of these spans reaches.
        lines.push_back("");
        EXPECT_EQ(o.grid, FileOf(lines));
    }
}

TEST(WriteGridFile, IgnoresPositionsOutsideTheGrid) {
    struct Case {
        const char* what;
        std::string body;
        int rows;
        std::vector<std::string> lines;  // leading lines checked
    };
    // The grid has 64 columns: the text in column 0 and blanks in columns 1 to 63.
    const std::string fullRow = "a ," + Repeat(" ,", 63);
    // Each cell starts where the COLSPAN before it ended, even outside the grid. After -1, b
    // stands at column -1 and c at 0. After -5, the cell of 7 covers -5 to 1, so two blanks show
    // and c follows at column 2. The 600 smallest values add up to far less than an int can hold,
    // so the position must not wrap round into the grid; the wide cell after them still ends left
    // of column 0, and the first line is empty.
    const Case cases[] = {
        {"COLSPAN past column 63",
         "<tr><td colspan=100>a</td><td>b</td></tr><tr><td>c</td></tr>",
         2,
         {fullRow, "c ,", ""}},
        {"spans of the largest int",
         "<tr><td rowspan=2147483647 colspan=2147483647>a</td></tr>",
         1,
         {fullRow, Repeat(" ,", 64)}},
        {"more than 64 cells in a row",
         "<tr>" + Repeat("<td>x</td>", 70) + "</tr>",
         1,
         {Repeat("x ,", 64), ""}},
        {"a row filled from above",
         "<tr>" + Repeat("<td rowspan=2>x</td>", 64) + "</tr><tr><td>y</td></tr>",
         2,
         {Repeat("x ,", 64), Repeat(" ,", 64), ""}},
        {"negative COLSPAN moves left of the grid",
         "<tr><td colspan=-1>a</td><td>b</td><td>c</td></tr>",
         1,
         {"c ,", ""}},
        {"a cell starting left of the grid covers what lies inside",
         "<tr><td colspan=-5>a</td><td colspan=7>b</td><td>c</td></tr>",
         1,
         {" , ,c ,", ""}},
        {"the smallest int, many times",
         "<tr>" + Repeat("<td colspan=-2147483648>a</td>", 600) +
             "<td colspan=2147483647>b</td></tr><tr><td>c</td></tr>",
         2,
         {"", "c ,", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Write("<table>" + c.body + "</table>");
        EXPECT_EQ(o.rows, c.rows);
        EXPECT_EQ(o.grid, FileOf(c.lines));
    }
}

TEST(WriteGridFile, RowsPastTheGridAreCountedAndWrittenEmpty) {
    std::string body;
    // Every cell hangs down three rows and pushes the next ones to the right: r0 stands in column
    // 0, r1 in 1, r2 in 2, and r3 is back in column 0. From then on each line has its text in
    // column r modulo 3.
    for (int r = 0; r < 70; ++r) body += "<tr><td rowspan=3>r" + std::to_string(r) + "</td></tr>";
    Outcome o = Write("<table>" + body + "</table>");
    EXPECT_EQ(o.rows, 70);
    ASSERT_TRUE(o.grid);
    std::vector<std::string> got;
    // Needs a text that ends in CR LF; without it find would return npos and the loop would not
    // end.
    for (size_t pos = 0; pos < o.grid->size();) {
        size_t end = o.grid->find("\r\n", pos);
        got.push_back(o.grid->substr(pos, end - pos));
        pos = end + 2;
    }
    // 70 rows and the line below them. Only rows 0 to 63 have a place in the grid, but the later
    // ones still get their lines.
    ASSERT_EQ(got.size(), 71u);
    EXPECT_EQ(got[0], "r0 ,");
    EXPECT_EQ(got[1], " ,r1 ,");
    EXPECT_EQ(got[2], " , ,r2 ,");
    EXPECT_EQ(got[3], "r3 , , ,");  // column 0 is free again below r0
    EXPECT_EQ(got[63], "r63 , , ,");
    for (size_t r = 64; r < got.size(); ++r) EXPECT_EQ(got[r], "") << r;
}

TEST(GridCell, ReadsBackAsOneFieldInItsOwnColumn) {
    struct Case {
        std::string cell;
        std::string written;
        std::string readBack;
    };
    // A comma puts the whole cell in quotes and doubles the quotes inside it. Without a comma,
    // only a quote at the very start matters, since the reader would take it for the opening of a
    // quoted field; a blank in front prevents that. Reading back trims blanks at both ends, so
    // "a,b " returns as "a,b".
    const Case cases[] = {
        {"5:00ニュース;出演:山田,鈴木(～5:30);", "\"5:00ニュース;出演:山田,鈴木(～5:30);\",",
         "5:00ニュース;出演:山田,鈴木(～5:30);"},
        {"a,b ", "\"a,b \",", "a,b"},
        {",", "\",\",", ","},
        {"\"A\", B;;", "\"\"\"A\"\", B;;\",", "\"A\", B;;"},  // doubled inside quotes
        {" 報道,\"特集\"", "\" 報道,\"\"特集\"\"\",", "報道,\"特集\""},
        {"a,\"", "\"a,\"\"\",", "a,\""},
        {"\"A\" B ", " \"A\" B ,", "\"A\" B"},
        {"\"", " \",", "\""},
        {"say \"hi\" ", "say \"hi\" ,", "say \"hi\""},
        {"番組表 ", "番組表 ,", "番組表"},
        {" ", " ,", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        std::string line;
        AppendGridCell(line, c.cell);
        EXPECT_EQ(line, c.written);
        // With a neighbour on each side, as in a grid line.
        std::string full = "x;;,";
        // The neighbours show damage beyond the cell itself: a comma or quote that is not
        // protected would split or swallow the field after it.
        AppendGridCell(full, c.cell);
        full += "y ,";
        std::vector<std::string> fields;
        SplitCsvLine(full, fields);
        // The empty field at the end comes from the comma that closes the last cell.
        EXPECT_EQ(fields, (std::vector<std::string>{"x;;", c.readBack, "y", ""}));
    }
}

TEST(WriteGridFile, ACommaInACellKeepsLaterProgrammesInTheirColumns) {
    Outcome o = Write(
        "<table><tr><td>&nbsp;</td><td><b>Ａ局</b></td><td><b>Ｂ局</b></td></tr>"
        "<tr><td>5時</td><td><b>5:00</b><b>ニュース</b>出演:山田,鈴木(～5:30)</td>"
        "<td><b>5:00</b><b>天気</b></td></tr></table>");
    ASSERT_TRUE(o.grid);
    // Steps over the line of channel names to the line with the programmes.
    std::string data = o.grid->substr(o.grid->find("\r\n") + 2);
    data = data.substr(0, data.find("\r\n"));
    std::vector<std::string> fields;
    SplitCsvLine(data, fields);
    // Split at its comma, the first programme would take two fields and move 天気 from column 2 to
    // column 3, under the wrong channel.
    EXPECT_EQ(fields, (std::vector<std::string>{"5時", "5:00ニュース;出演:山田,鈴木(～5:30);",
                                                "5:00天気;;", ""}));
}

TEST(WriteGridFile, PumpsAfterEveryTokenCellColumnAndLine) {
    FakePlatform p;
    // 7 tokens, a cell of two columns, two lines.
    p.fs.files[kPage] = "<table><tr><td colspan=2>a</td></tr></table>";
    EXPECT_EQ(WriteGridFile(kPage, kGrid), 1);
    // The tokens are TABLE, TR, TD, the text, /TD, /TR and /TABLE. The two lines are the row and
    // the one below it, so the total is 11.
    EXPECT_EQ(p.ui.pumps, 7 + 2 + 2);
}

TEST(WriteGridFile, FileFailures) {
    {
        SCOPED_TRACE("page cannot be read: an error, and the deletion is attempted");
        FakePlatform p;
        EXPECT_THROW(WriteGridFile(kPage, kGrid), KestrelError);
        // The fake records the attempt although there was no such file to remove.
        EXPECT_EQ(p.fs.removed, std::vector<std::string>{kPage});
    }
    {
        SCOPED_TRACE("grid file cannot be opened: no file, no error, the rows still count");
        FakePlatform p;
        p.fs.files[kPage] = "<table><tr><td>a</td></tr></table>";
        p.fs.unwritable.insert(kGrid);
        // A failed open still returns the row count, so the result alone does not tell the caller
        // that a grid file exists. A failed write, in the next block, throws.
        EXPECT_EQ(WriteGridFile(kPage, kGrid), 1);
        EXPECT_FALSE(p.fs.fileExists(kGrid));
        EXPECT_TRUE(p.fs.fileExists(kPage));
    }
    {
        SCOPED_TRACE("write error: an error, and the page stays");
        FakePlatform p;
        p.fs.files[kPage] = "<table><tr><td>a</td></tr></table>";
        p.fs.writesBeforeFailure = 1;  // the open succeeds, writing the lines fails
        EXPECT_THROW(WriteGridFile(kPage, kGrid), KestrelError);
        EXPECT_TRUE(p.fs.fileExists(kPage));
    }
}

TEST(WriteGridFile, LoadsThePageAsLinesThatEndAtCrLfLfOrCrAndStopsAtNul) {
    using std::string_literals::operator""s;
    // The s suffix keeps the NUL in the string; converted from a plain literal, the page would
    // already end there. Each line end becomes one blank, CR LF included. The /TD and /TR of the
    // second row come after the NUL, so that row is not counted.
    Outcome o = Write("<table><tr><td>a\r\nb\nc\rd</td></tr>\r\n<tr><td>e\0</td></tr></table>"s);
    EXPECT_EQ(o.rows, 1);
    EXPECT_EQ(o.grid, FileOf({"a b c d ,", ""}));
}

// Pages that end in every state the grid can be in, for a writer that serves page after page.
const char* const kStatePages[] = {
    "<table><tr><td rowspan=3 colspan=2><b>open bold, open cell, spans",
    "<table><tr><td><b>【文</b>",  // half a marker in the bold text
    "<table><tr><td>x</td></tr>",  // a table left open
    "<table><tr><td><img src=/moji.gif><a href=http://a/b>link</a>",
    "<table><tr><td rowspan=70>deep</td></tr></table>",
    "<table>"
    "<tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr>"
    "<tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr><tr></tr></table>",
    "<table><tr><td>a,b</td><td>\"q\"</td></tr></table>",
    "no table at all",
    "",
    "<tr><td>a row outside a table</td></tr>",
    "text before<table><tr><td>a</td></tr></table>",
    "<table><tr><td><b>【文字】</b><img src=/moji.gif><img src=/sai.gif></td></tr></table>",
};

// The parse stage's way: the grid file's text without a file, the same as WriteGridFile
// writes, page after page, whatever state the page before left; a page without rows gives
// no text and goes from the cache; a page that cannot be read is an error.
TEST(GridFileWriter, LaysOutTheGridFilesTextWithoutAFile) {
    // Each page follows each of the others and itself, 144 pairs in all, so whatever one page
    // leaves behind in the writer meets every kind of successor.
    for (const char* first : kStatePages) {
        for (const char* second : kStatePages) {
            SCOPED_TRACE(std::string(first) + " | " + second);
            // The expected result comes from WriteGridFile on a platform of its own, which is gone
            // before the next one is set up.
            const Outcome fresh = Write(second);
            FakePlatform p;
            GridFileWriter writer;
            for (const char* page : {first, second}) {
                p.fs.files[kPage] = page;
                // The caller supplies the reading: the callback fills the text and returns whether
                // that worked. The page is stored again before each call because Lay deletes one
                // that has no rows.
                writer.Lay(kPage, [&](std::string& data) { return p.fs.readFile(kPage, data); });
            }
            // A page without rows has no grid file on one side and an empty text on the other;
            // value_or makes the two compare equal.
            EXPECT_EQ(writer.Text(), fresh.grid.value_or(""));
            EXPECT_EQ(p.fs.fileExists(kPage), fresh.rows > 0);
            EXPECT_FALSE(p.fs.fileExists(kGrid));
        }
    }
    FakePlatform p;
    GridFileWriter writer;
    p.fs.files[kPage] = "<table><tr><td>a</td></tr></table>";
    try {
        // The page does exist in the fake, so the error can only come from the callback's false.
        writer.Lay(kPage, [](std::string&) { return false; });
        ADD_FAILURE() << "no error";
    } catch (const KestrelError& e) {
        // The message must be the one for a page that cannot be opened, which EXPECT_THROW would
        // not check.
        EXPECT_EQ(e.what(), FileErrorText(FileAction::Open, kPage));
    }
    EXPECT_EQ(writer.Text(), "");
}

}  // namespace
}  // namespace kestrel
