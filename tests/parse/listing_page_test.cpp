// The listing page fixture (fixtures/listing_page.htm, Shift_JIS bytes) has the shape of a real
// slot page, here Tokyo, 5 January, slot 4 (4:00 to 7:00):
// - Text, links and images outside the listing table (title, navigation, legend, footer) are
//   ignored. The listing table must be the first table of the page: every table row of the page
//   becomes a grid row, and grid row 0 is read as the channel header.
// - Header row: a time column header cell without bold text (&nbsp;), then one TH per channel
//   with the channel name in bold and the channel number in plain text ("ＮＨＫ総合;1ch;").
//   Header cells carry no attributes (styling sits on the TR), which resets both spans to 1.
// - One table row per 5 minutes (36 rows for 3 hours). Rows whose positions are all covered
//   from above are empty <tr></tr>.
// - Every TD names both ROWSPAN and COLSPAN: a span a cell leaves out is carried over from the
//   cell before it.
// - Time column: TD ROWSPAN=12 per hour holding "4時" (late hours are written "深夜1時").
// - Programme cell: TD ROWSPAN=<5-minute rows> COLSPAN=1 (2 for a programme shown on two
//   channels) holding <b>start</b>, a blank, <a href='absolute address'><b>title</b></a>,
//   marker images (/img/moji.gif, sai, shin, shu, shuwa, 2, w, n) and, after <br>, an optional
//   <small>memo</small> that may end in an end time "(～5:30)" and may hold "," or &amp;. A
//   programme that began before the slot shows its own start (3:55). Links are in single
//   quotes: a double-quoted address loses its last byte.
// - A cell without bold text (（放送休止）) gives no programme.
// - The header row is repeated at the end of the table; its time cell must stay blank (a 時 or
//   any other text there would be read as a time).
// fixtures/listing_page.grid.csv is its grid file, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fake_platform.h"
#include "parse/grid_file.h"

namespace kestrel {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KESTREL_TEST_DATA) + "/parse/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ListingPage, GivesItsGridFileByteForByte) {
    testing::FakePlatform p;
    const std::string page = "C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm";
    const std::string grid = "C:\\Temp\\kestrel.csv";
    p.fs.files[page] = ReadFixture("listing_page.htm");
    EXPECT_EQ(WriteGridFile(page, grid), 38);
    std::string expected = ReadFixture("listing_page.grid.csv");
    EXPECT_EQ(p.fs.files[grid], expected);
    if (p.fs.files[grid] != expected) {
        std::ofstream("/tmp/listing_page.actual.csv", std::ios::binary) << p.fs.files[grid];
    }
}

}  // namespace
}  // namespace kestrel
