/*
 * Feeds small comma-separated grids to the converter and compares the records it appends to a
 * table, each written as one line of text. The header row names a channel per column; in the rows
 * below, time cells move a current hour and minute, and programme cells, their parts divided by
 * semicolons, become records. The fixture keeps the fake file system, the table and the channel
 * list across calls, so tests that loop over cases close and reopen the table in between.
 */
#include "parse/convert_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/datetime.h"
#include "base/error.h"
#include "parse/fake_platform.h"
#include "table/programme_table.h"

namespace kestrel {
namespace {

const char* const kConvertedGrid = "C:\\Temp\\kestrel.csv";
// The semicolons make a cell a channel; the blank first cell is a time column. The comma at the
// end opens a fourth, empty field, which is why the channel lists expected below end in "".
const char* const kHeader = " ,Ａ局;;,Ｂ局;;,\r\n";  // (empty) | Ａ局;; | Ｂ局;; | (empty)

// One record as "channel|start|end|title|memo|url|flag", date-times as yyyy-mm-dd hh:nn,
// a zero end as "-".
std::vector<std::string> Records(ProgrammeTable& t) {
    std::vector<std::string> r;
    auto when = [](TDateTime v) {
        // 16 characters keep "2005-01-05 05:00" and drop the seconds.
        return v == 0 ? std::string("-") : FormatIsoDateTime(v).substr(0, 16);
    };
    for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) {
        r.push_back(t.ReadText("TVChannel") + "|" + when(t.ReadDateTime("StartDateTime")) + "|" +
                    when(t.ReadDateTime("EndDateTime")) + "|" + t.ReadText("Title") + "|" +
                    t.ReadText("Memo") + "|" + t.ReadText("url") + "|" + t.ReadText("flag"));
    }
    return r;
}

class ConvertGridTest : public ::testing::Test {
  protected:
    ConvertGridTest() {
        table_.SetPersistentFile("");
        table_.Open();
    }

    void Convert(const std::string& grid, int slotHour, TDateTime pageDate) {
        // Each call replaces the one fake file, so a test can convert several grids one after
        // another; records already in table_ stay.
        platform_.fs.files[kConvertedGrid] = grid;
        ConvertGrid(kConvertedGrid, slotHour, pageDate, channels_, table_);
    }

    // Declared first, so it is there before table_ is opened and is destroyed after it.
    // ConvertGrid takes no platform argument and still reads its grid from this fake.
    testing::FakePlatform platform_;
    ProgrammeTable table_{MasTableSettings()};
    std::vector<std::string> channels_;
    const TDateTime jan5_ = EncodeDate(2005, 1, 5);
};

TEST_F(ConvertGridTest, TurnsProgrammeCellsIntoRecords) {
    struct Case {
        const char* what;
        int slotHour;
        std::string rows;  // data rows after kHeader
        std::vector<std::string> records;
    };
    // The page's day is 5 January, and the slot hour decides which day a clock time belongs to.
    // From slot 23, 0:00 falls on the 6th and 23:50 on the 5th; from slot 1, 23:30 falls on the
    // 4th. An end goes by its own rule: with slot 10, 10:00 stays on the 5th, while 9:59 is before
    // the slot hour and falls on the 6th.
    const Case cases[] = {
        {"a clock time, an end in the memo and a link",
         4,
         "5時 ,5:00ニュース;(～5:30);L1, , ,\r\n",
         {"Ａ局|2005-01-05 05:00|2005-01-05 05:30|ニュース|(～5:30)|L1|0"}},
        {"no clock time: the current hour and minute",
         4,
         "5時 ,5:00ニュース;(～5:30);L1, , ,\r\n , ,天気;;, ,\r\n",
         {"Ａ局|2005-01-05 05:00|2005-01-05 05:30|ニュース|(～5:30)|L1|0",
          "Ｂ局|2005-01-05 05:00|-|天気|||0"}},
        {"a minute label, then an hour label that keeps the minute",
         4,
         "30 ,ドラマ;;, ,\r\n6時 , ,映画;;,\r\n",
         {"Ａ局|2005-01-05 04:30|-|ドラマ|||0", "Ｂ局|2005-01-05 06:30|-|映画|||0"}},
        {"before any hour label: the slot hour",
         13,
         " ,昼;;, ,\r\n",
         {"Ａ局|2005-01-05 13:00|-|昼|||0"}},
        {"slot 23: late-night hour 0 is the next day, 23:50 the page's day",
         23,
         "深夜0時 ,深夜劇場;;,23:50映画;(～0:50);,\r\n",
         {"Ａ局|2005-01-06 00:00|-|深夜劇場|||0",
          "Ｂ局|2005-01-05 23:50|2005-01-06 00:50|映画|(～0:50)||0"}},
        {"slot 1: 23:30 is the day before",
         1,
         " ,23:30映画;;,深夜1時;;,\r\n",
         {"Ａ局|2005-01-04 23:30|-|映画|||0", "Ｂ局|2005-01-05 01:00|-|深夜1時|||0"}},
        {"slot 4: 12:00 is the day before, 11:00 the page's day",
         4,
         " ,12:00昼;;,11:00朝;;,\r\n",
         {"Ａ局|2005-01-04 12:00|-|昼|||0", "Ｂ局|2005-01-05 11:00|-|朝|||0"}},
        {"slot 21: 1:59 is the next day, 2:00 the page's day",
         21,
         " ,1:59遅;;,2:00早;;,\r\n",
         {"Ａ局|2005-01-06 01:59|-|遅|||0", "Ｂ局|2005-01-05 02:00|-|早|||0"}},
        {"end day rule: before the slot hour is the next day",
         10,
         " ,10:00a;(～10:00);,10:00b;番組(～9:59);,\r\n",
         {"Ａ局|2005-01-05 10:00|2005-01-05 10:00|a|(～10:00)||0",
          "Ｂ局|2005-01-05 10:00|2005-01-06 09:59|b|番組(～9:59)||0"}},
        {"a memo that is only 5:30)",
         4,
         " ,ニュース;5:30);,\r\n",
         {"Ａ局|2005-01-05 04:00|2005-01-05 05:30|ニュース|5:30)||0"}},
        {"two-digit end hour",
         19,
         " ,映画;（字）(～23:30);, ,\r\n",
         {"Ａ局|2005-01-05 19:00|2005-01-05 23:30|映画|（字）(～23:30)||0"}},
        {"a plain cell, and the channel's own name, give no record",
         4,
         " ,5:00ニュース ,Ｂ局;;,\r\n",
         {}},
        {"the title is not trimmed",
         4,
         " ,5:00 ニュース;;, ,\r\n",
         {"Ａ局|2005-01-05 05:00|-| ニュース|||0"}},
        {"a comma in a cell moves the rest one column right",
         4,
         " ,5:00a,b;c;, ,\r\n",
         {"Ｂ局|2005-01-05 04:00|-|b|c||0"}},
        {"a quoted cell keeps its comma",
         4,
         " ,\"5:00a,b;c;\", ,\r\n",
         {"Ａ局|2005-01-05 05:00|-|a,b|c||0"}},
        {"fields beyond the header give no record and change no state",
         4,
         " , , , ,9時 ,遠い;;,\r\n , ,近い;;,\r\n",
         {"Ｂ局|2005-01-05 04:00|-|近い|||0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table_.Close();
        // Reopening empties the table, so that a case sees only its own records.
        table_.Open();
        Convert(kHeader + c.rows, c.slotHour, jan5_);
        EXPECT_EQ(Records(table_), c.records);
        EXPECT_EQ(channels_, (std::vector<std::string>{"", "Ａ局", "Ｂ局", ""}));
    }
}

TEST_F(ConvertGridTest, ATimeThatCannotBeFormedEndsTheConversion) {
    struct Case {
        const char* what;
        std::string rows;
    };
    // Each bad row follows one good row. The last case fails on the memo of a programme cell, and
    // the count of one below shows that this programme leaves no record behind.
    const Case cases[] = {
        {"a minute label that is not a number", "正午 , ,\r\n , ,天気;;,\r\n"},
        {"an hour label that is not a number", "朝時 ,天気;;,\r\n"},
        {"an hour label above 23", "24時 ,天気;;,\r\n"},
        {"a clock time with a minute that is not a number", " ,5:x0天気;;,\r\n"},
        {"a clock time with a blank after the hour", " ,5 :00天気;;,\r\n"},
        {"a memo ending in ) without a time", " ,天気;(字幕);,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table_.Close();
        table_.Open();
        const std::string first = " ,5:00先;;, ,\r\n";
        // Caught by hand rather than with EXPECT_THROW, because the message is checked as well.
        try {
            Convert(kHeader + first + c.rows, 4, jan5_);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), "時刻に変換できない値が渡されました");
        }
        EXPECT_EQ(Records(table_).size(), 1u);  // what came before stays
    }
}

TEST_F(ConvertGridTest, AGridFileThatCannotBeOpenedGivesNothing) {
    // A name from before shows that a missing file leaves the channel list as it was instead of
    // clearing it.
    channels_ = {"earlier"};
    ConvertGrid("C:\\Temp\\missing.csv", 4, jan5_, channels_, table_);
    EXPECT_EQ(table_.RecordCount(), 0u);
    EXPECT_EQ(channels_, (std::vector<std::string>{"earlier"}));
}

TEST_F(ConvertGridTest, HeaderCellsWithoutBoldTextAreTimeColumns) {
    // The cell テレビ has no semicolons, so its column gets an empty name and its cells are read as
    // time labels.
    Convert(" ,Ａ局;1ch;,テレビ ,Ｂ局;;,\r\n5時 ,a;;,7時 ,b;;,\r\n", 4, jan5_);
    EXPECT_EQ(channels_, (std::vector<std::string>{"", "Ａ局", "", "Ｂ局", ""}));
    // The third column is a time column: its 7時 sets the hour for Ｂ局.
    EXPECT_EQ(Records(table_), (std::vector<std::string>{"Ａ局|2005-01-05 05:00|-|a|||0",
                                                         "Ｂ局|2005-01-05 07:00|-|b|||0"}));
}

TEST_F(ConvertGridTest, ALongChannelNameIsStoredCut) {
    // The name is too long for the field, and 局 takes two bytes. It is dropped whole rather than
    // split, which leaves 29 bytes. The last row repeats the full name, so it must be compared
    // with the header's uncut text to be skipped.
    const std::string name = std::string(29, 'n') + "局";  // 31 bytes
    Convert(" ," + name + ";;,\r\n ,番組;;,\r\n ," + name + ";;,\r\n", 4, jan5_);
    ASSERT_EQ(table_.RecordCount(), 1u);  // the repeated header is still recognised
    table_.MoveFirst();
    EXPECT_EQ(table_.ReadText("TVChannel"), std::string(29, 'n'));
}

TEST_F(ConvertGridTest, PumpsAfterEveryFieldAndEveryLine) {
    Convert(std::string(kHeader) + "5時 ,a;;, ,\r\n", 4, jan5_);
    // The four are the data row's fields, the empty one after the last comma included. The
    // header's fields add nothing, but its line counts.
    EXPECT_EQ(platform_.ui.pumps, 4 + 2);  // four fields, two lines
}

// What each column's programmes take of the page: earliest start to latest end, a programme
// without an end counting to its start; a column without a record takes nothing.
TEST_F(ConvertGridTest, GivesEachColumnTheTimeItsProgrammesTake) {
    const std::string grid = std::string(kHeader) +
                             "5時 ,5:00ニュース;(～5:30);, ,\r\n"
                             "30 ,5:30天気;;, ,\r\n"
                             "6時 ,6:00ドラマ;;, ,\r\n";
    std::vector<GridColumn> spans;
    ConvertGridText(grid, 4, jan5_, channels_, table_, &spans);
    // Spans and channels run in parallel, one entry per column, so the same index serves both.
    ASSERT_EQ(spans.size(), channels_.size());
    EXPECT_FALSE(spans[0].listed);  // the time column
    ASSERT_TRUE(spans[1].listed);
    EXPECT_EQ(FormatIsoDateTime(spans[1].first), "2005-01-05 05:00:00");
    // The last programme has no end, so the span closes at its start, 6:00, which is later than
    // the listed end of 5:30.
    EXPECT_EQ(FormatIsoDateTime(spans[1].last), "2005-01-05 06:00:00");
    EXPECT_FALSE(spans[2].listed);  // Ｂ局 has no programme on the page
    EXPECT_FALSE(spans[3].listed);
    for (const GridColumn& c : spans) EXPECT_EQ(c.number, "");  // the header shows none

    // The header's channel numbers, "ch" left off.
    ConvertGridText(" ,Ａ局;1ch;,Ｂ局;12ch;,Ｃ局;;,\r\n", 4, jan5_, channels_, table_, &spans);
    // This grid has a header only: the numbers come from it without any programme row.
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[1].number, "1");
    EXPECT_EQ(spans[2].number, "12");
    EXPECT_EQ(spans[3].number, "");

    // An end later than every start widens the span; a second page starts afresh.
    ConvertGridText(std::string(kHeader) + " , ,23:00映画;(～1:30);,\r\n", 22, jan5_, channels_,
                    table_, &spans);
    // Ａ局 had a span after the first grid; a column without programmes on the new page must not
    // keep the old one.
    EXPECT_FALSE(spans[1].listed);
    ASSERT_TRUE(spans[2].listed);
    EXPECT_EQ(FormatIsoDateTime(spans[2].first), "2005-01-05 23:00:00");
    // 1:30 is before the slot hour 22, so this end falls on the next day.
    EXPECT_EQ(FormatIsoDateTime(spans[2].last), "2005-01-06 01:30:00");
}

}  // namespace
}  // namespace kestrel
