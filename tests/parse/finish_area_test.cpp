/*
 * Runs FinishArea over tables filled by hand and compares the finished area table, record by
 * record, with expected text. A case gives its times as clock texts; At turns them into dates for
 * the parse table and Clock turns the results back, so both sides read alike. Finish reopens both
 * tables, appends the records, calls FinishArea with the channel list and returns what the area
 * table then holds. One test fills the parse table through ConvertGrid instead, so that the
 * channel list and the stored records come from the same grid text.
 */
#include "parse/finish_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/datetime.h"
#include "parse/convert_grid.h"
#include "parse/fake_platform.h"
#include "table/programme_table.h"

namespace kestrel {
namespace {

// A parse table record: start and end as "hh:mm" on 5 January ("" for no end, "+hh:mm" for the
// next day).
struct In {
    std::string channel, start, end, title, memo, url;
};

// A leading + picks 6 January and is cut off before the digits are read, so "+01:30" becomes 6
// January 01:30. Hour and minute need two digits each. An empty text would make std::stoi throw.
TDateTime At(const std::string& hhmm) {
    const bool nextDay = hhmm[0] == '+';
    const std::string t = nextDay ? hhmm.substr(1) : hhmm;
    return EncodeDate(2005, 1, nextDay ? 6 : 5) +
           EncodeTime(std::stoi(t.substr(0, 2)), std::stoi(t.substr(3, 2)));
}

// Undoes At: the five characters from position 11 of the ISO text are hh:mm, and the day alone
// decides about the +, so 6 January 01:30 comes back as "+01:30".
std::string Clock(TDateTime v) {
    std::string s = FormatIsoDateTime(v).substr(11, 5);
    return DecodeDate(v).day == 6 ? "+" + s : s;
}

// The area table as "channel|start|end|title|memo|url".
std::vector<std::string> AreaRecords(ProgrammeTable& t) {
    std::vector<std::string> r;
    // Walks the table in its own order, so comparing the result checks the order of the records as
    // well as their fields.
    for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) {
        EXPECT_EQ(t.ReadText("flag"), "0");
        EXPECT_TRUE(t.IsNull("Categorie") && t.IsNull("GCODE") && t.IsNull("Filler"));
        r.push_back(t.ReadText("TVChannel") + "|" + Clock(t.ReadDateTime("StartDateTime")) + "|" +
                    Clock(t.ReadDateTime("EndDateTime")) + "|" + t.ReadText("Title") + "|" +
                    t.ReadText("Memo") + "|" + t.ReadText("url"));
    }
    return r;
}

class FinishAreaTest : public ::testing::Test {
  protected:
    FinishAreaTest() {
        parsed_.SetPersistentFile("");
        area_.SetPersistentFile("");
    }

    std::vector<std::string> Finish(const std::vector<In>& records,
                                    const std::vector<std::string>& channels) {
        // Both tables are closed and opened again because the tests call this once per case on the
        // same two tables, and records of an earlier case would spoil the comparison.
        parsed_.Close();
        area_.Close();
        parsed_.Open();
        area_.Open();
        for (const In& in : records) {
            parsed_.AppendRecord();
            parsed_.WriteDateTime("StartDateTime", At(in.start));
            parsed_.WriteText("TVChannel", in.channel);
            // An end of 0 marks a programme without an end. The empty text has to be caught here
            // because At cannot read it.
            parsed_.WriteDateTime("EndDateTime", in.end.empty() ? 0 : At(in.end));
            parsed_.WriteText("Title", in.title);
            parsed_.WriteText("Memo", in.memo);
            parsed_.WriteText("url", in.url);
            parsed_.WriteInteger("flag", 0);
            parsed_.PostRecord();
        }
        FinishArea(parsed_, area_, channels);
        return AreaRecords(area_);
    }

    // Declared before the tables, so the fakes are in place when the tables are built and still
    // there when they are destroyed.
    testing::FakePlatform platform_;
    ProgrammeTable parsed_{MasTableSettings()};
    ProgrammeTable area_{SubTableSettings()};
};

TEST_F(FinishAreaTest, JoinsGroupsAndGivesEveryProgrammeAnEnd) {
    struct Case {
        const char* what;
        std::vector<In> records;
        std::vector<std::string> channels;
        std::vector<std::string> area;
    };
    // In the first case the two records at 05:00 become one, with the longer title and the end
    // 05:30; the one at 06:00 has neither an end, a next start nor a memo, so it ends at its own
    // start. In the case of equal lengths the memos have 5, 11 and 11 bytes: the second wins over
    // the first, and the third, being no longer, does not replace it.
    const Case cases[] = {
        {"a group takes the longer title and its end; the last ends by the memo rule",
         {{"A", "05:00", "", "ニュース", "", ""},
          {"A", "05:00", "05:30", "朝のニュース", "", ""},
          {"A", "06:00", "", "天気", "", ""}},
         {"A"},
         {"A|05:00|05:30|朝のニュース||", "A|06:00|06:00|天気||"}},
        {"the last end of a group counts",
         {{"A", "05:00", "05:30", "a", "", ""}, {"A", "05:00", "05:45", "a", "", ""}},
         {"A"},
         {"A|05:00|05:45|a||"}},
        {"the last end of a group counts, other order",
         {{"A", "05:00", "05:45", "a", "", ""}, {"A", "05:00", "05:30", "a", "", ""}},
         {"A"},
         {"A|05:00|05:30|a||"}},
        {"a missing end is the next start",
         {{"A", "07:00", "", "b", "", ""}, {"A", "05:00", "", "a", "", ""}},
         {"A"},
         {"A|05:00|07:00|a||", "A|07:00|07:00|b||"}},
        {"the last programme keeps an end from the listing",
         {{"A", "23:00", "+01:00", "映画", "2330", ""}},
         {"A"},
         {"A|23:00|+01:00|映画|2330|"}},
        {"equal lengths: the first added is kept; memo and url chosen the same way",
         {{"A", "05:00", "", "甲", "short", "http://a/1"},
          {"A", "05:00", "", "乙", "longer memo", "http://a/22"},
          {"A", "05:00", "", "丙", "equal memo!", "http://a/33"}},
         {"A"},
         {"A|05:00|05:00|甲|longer memo|http://a/22"}},
        {"channels in list order, a name twice gives its programmes twice",
         {{"A", "05:00", "05:30", "a", "", ""}, {"B", "04:00", "04:30", "b", "", ""}},
         {"B", "A", "B"},
         {"B|04:00|04:30|b||", "A|05:00|05:30|a||", "B|04:00|04:30|b||"}},
        {"empty names and channels without records add nothing",
         {{"A", "05:00", "05:30", "a", "", ""}},
         {"", "C", "A", ""},
         {"A|05:00|05:30|a||"}},
        {"channel names compare byte for byte",
         {{"A", "05:00", "05:30", "a", "", ""}, {"a", "06:00", "06:30", "b", "", ""}},
         {"a"},
         {"a|06:00|06:30|b||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Finish(c.records, c.channels), c.area);
        // FinishArea must not leave a filter on the parse table, whichever channels it was given,
        // even empty or unknown ones.
        EXPECT_FALSE(parsed_.Filtered());
    }
}

TEST_F(FinishAreaTest, ALastProgrammeWithoutEndTakesAMemoThatIsATime) {
    struct Case {
        const char* start;
        const char* memo;
        const char* end;
    };
    // The digits are read as one number, hours times 100 plus minutes: 530 is 5:30. At a start of
    // 23:00, 0130 lies before the start and so falls on 6 January. 2360 has no valid minute, and 0
    // is not taken as midnight; both leave the end at the start.
    const Case cases[] = {
        {"22:00", "２３３０", "23:30"},  // full-width digits
        {"23:00", "0130", "+01:30"},     // earlier than the start: the day after
        {"05:00", "530", "05:30"},
        {"05:00", "　５３０\t", "05:30"},    // blanks and full-width blanks around it
        {"05:00", "２３時５０分", "23:50"},  // the kanji are dropped
        {"05:00", "0500", "05:00"},
        {"05:00", "2400", "05:00"},  // no such time: the start
        {"05:00", "2360", "05:00"},
        {"05:00", "-130", "05:00"},
        {"05:00", "0", "05:00"},
        {"05:00", "再放送", "05:00"},
        {"05:00", "5:30", "05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        // A single record is always the last of its channel, so no next start can supply the end
        // and the memo rule decides.
        const auto area = Finish({{"A", c.start, "", "t", c.memo, ""}}, {"A"});
        ASSERT_EQ(area.size(), 1u);
        EXPECT_EQ(area[0], std::string("A|") + c.start + "|" + c.end + "|t|" + c.memo + "|");
    }
}

TEST_F(FinishAreaTest, LeavesTheParseTableSortedAndUnfiltered) {
    Finish({{"A", "06:00", "", "b", "", ""}, {"B", "05:00", "", "a", "", ""}}, {"A"});
    EXPECT_FALSE(parsed_.Filtered());
    std::vector<std::string> titles;
    for (parsed_.MoveFirst(); !parsed_.AtEnd(); parsed_.MoveNext()) {
        titles.push_back(parsed_.ReadText("Title"));
    }
    // Channel B was not asked for, yet its record is still there. It was appended second but comes
    // first, because 05:00 lies before 06:00.
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));
}

// A channel name longer than its field is stored cut; its programmes must still be found.
TEST_F(FinishAreaTest, AChannelNameLongerThanItsFieldKeepsItsProgrammes) {
    // A cut after 30 bytes would split the two-byte 局, so the whole character goes and 29 bytes
    // remain.
    const std::string name = std::string(29, 'n') + "局";  // 31 bytes, 局 across the limit
    const std::string stored = std::string(29, 'n');
    platform_.fs.files["C:\\Temp\\kestrel.csv"] =
        " ," + name + ";;,ＮＨＫ;;,\r\n5時 ,番組;(～5:30);,ニュース;;,\r\n";
    parsed_.Open();
    area_.Open();
    std::vector<std::string> channels;
    ConvertGrid("C:\\Temp\\kestrel.csv", 4, EncodeDate(2005, 1, 5), channels, parsed_);
    // The channel list keeps the full name while the records hold the cut one, so FinishArea
    // cannot find them by comparing the list's name as it stands.
    ASSERT_EQ(channels[1], name);
    FinishArea(parsed_, area_, channels);
    EXPECT_EQ(AreaRecords(area_), (std::vector<std::string>{stored + "|05:00|05:30|番組|(～5:30)|",
                                                            "ＮＨＫ|05:00|05:00|ニュース||"}));
}

TEST_F(FinishAreaTest, PumpsAfterEveryRecordVisited) {
    const long long before = platform_.ui.pumps;
    Finish({{"A", "05:00", "", "a", "", ""},
            {"A", "05:00", "", "a", "", ""},
            {"A", "06:00", "", "b", "", ""}},
           {"A"});
    // Three records give two pumps. The difference covers all of Finish, so opening the tables and
    // appending records must not pump either.
    EXPECT_EQ(platform_.ui.pumps - before, 2);  // the records after the first
}

}  // namespace
}  // namespace kestrel
