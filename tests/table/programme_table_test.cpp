/*
 * Checks the record table in memory: its fields, the append, edit, post and cancel cycle, walking,
 * sorting, filtering, look-up by start, removal of rows, and the errors. The fixture opens one
 * table of each kind without a file, and the tests fill them through Add and read them back
 * through Titles, which walks what the filter lets through. Each table has one current record, and
 * most calls read or move it, so the order of calls matters throughout. Look-ups through the
 * channel condition use an index, and two tests compare its results with a plain search or with
 * the rows left after a removal.
 */
#include "table/programme_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/datetime.h"
#include "platform/services.h"
#include "support/recording_file_system.h"

namespace kestrel {
namespace {

// Tables here have no file: these tests are about the records in memory.
class ProgrammeTableTest : public ::testing::Test {
  protected:
    // The file names are cleared before Open, because a sub table starts out with kestrel.dat as
    // its file and would try to read it. Without a name, Open gives an empty table, and closing or
    // destroying it writes nothing.
    ProgrammeTableTest() : services_(platform::Services{&fs_}) {
        mas_.SetPersistentFile("");
        sub_.SetPersistentFile("");
        mas_.Open();
        sub_.Open();
    }

    // Runs a whole append from AppendRecord to PostRecord and leaves the new record current. The
    // title is written even when it is empty, so Title holds an empty text here and not a null.
    void Add(ProgrammeTable& t, const std::string& channel, TDateTime start,
             const std::string& title = "") {
        t.AppendRecord();
        t.WriteText("TVChannel", channel);
        t.WriteDateTime("StartDateTime", start);
        t.WriteText("Title", title);
        t.PostRecord();
    }

    // Titles of the visible records, walked with MoveFirst and MoveNext.
    static std::vector<std::string> Titles(ProgrammeTable& t) {
        // The walk moves the current record, so the table stands at its end afterwards. A caller
        // that needs a certain record has to go to it again.
        std::vector<std::string> r;
        for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) r.push_back(t.ReadText("Title"));
        return r;
    }

    // Returns the message of a TableError, or "no error" if the call went through. An exception of
    // another type is not caught and ends the test.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const TableError& e) {
            return e.what();
        }
        return "no error";
    }

    // The tables are declared after the file system and the services, so they are destroyed before
    // them and can still use them on the way out.
    testing::RecordingFileSystem fs_;
    platform::ScopedServices services_;
    ProgrammeTable mas_{MasTableSettings()};
    ProgrammeTable sub_{SubTableSettings()};
    const TDateTime day_ = EncodeDate(2005, 1, 5);
};

TEST_F(ProgrammeTableTest, HasTheTenFieldsWithTheirTypesSizesAndLabels) {
    struct Case {
        const char* name;
        FieldType type;
        size_t size;
        const char* label;
    };
    // Listed in the order of the field indexes, one entry for each of the kFieldCount fields. Text
    // sizes are in bytes, not characters; fields of the other types have size 0.
    const Case cases[] = {
        {"StartDateTime", FieldType::DateTime, 0, "開始時間"},
        {"TVChannel", FieldType::Text, 30, "チャンネル"},
        {"EndDateTime", FieldType::DateTime, 0, "終了時間"},
        {"Title", FieldType::Text, 256, "番組名"},
        {"Memo", FieldType::Text, 1024, "内容"},
        {"Categorie", FieldType::Integer, 0, "カテゴリー"},
        {"url", FieldType::Text, 255, "URL"},
        {"GCODE", FieldType::Text, 20, "GCODE"},
        {"flag", FieldType::Integer, 0, "予備"},
        {"Filler", FieldType::Text, 255, "予備"},
    };
    for (int i = 0; i < kFieldCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const TField& f = sub_.Field(cases[i].name);
        EXPECT_EQ(f.index, i);
        EXPECT_EQ(f.type, cases[i].type);
        EXPECT_EQ(f.size, cases[i].size);
        EXPECT_EQ(f.label(), cases[i].label);
    }
    // Without a display label the label falls back to the name of the field, which is why GCODE
    // appears twice in its entry above.
    EXPECT_EQ(kProgrammeFields[kGCODE].displayLabel, nullptr);
    // Filler is the one field checked here that differs between the two settings: computed in the
    // first table, stored in the second.
    EXPECT_TRUE(mas_.Field("Filler").calculated);
    EXPECT_FALSE(sub_.Field("Filler").calculated);
    EXPECT_EQ(mas_.Name(), "kbmMemTableMas");
    EXPECT_EQ(sub_.Name(), "kbmMemTableSub");
    // These are fresh tables, since the fixture has already cleared the file names of its own two.
    EXPECT_EQ(ProgrammeTable(SubTableSettings()).PersistentFile(), "kestrel.dat");
    EXPECT_EQ(ProgrammeTable(MasTableSettings()).PersistentFile(), "");
}

TEST_F(ProgrammeTableTest, FindsFieldsWhateverTheLetterCaseAndNamesAnUnknownOne) {
    EXPECT_EQ(sub_.Field("Url").index, kUrl);
    EXPECT_EQ(sub_.Field("Flag").index, kFlag);
    EXPECT_EQ(sub_.Field("STARTDATETIME").index, kStartDateTime);
    EXPECT_EQ(ErrorOf([&] { mas_.Field("Channel"); }),
              "kbmMemTableMas: 項目 'Channel' が見つかりません");
    // Fields are found by name only; the label shown to users and written to the file is not
    // accepted. The message names the table and the text that was asked for.
    EXPECT_EQ(ErrorOf([&] { sub_.ReadText("開始時間"); }),
              "kbmMemTableSub: 項目 '開始時間' が見つかりません");
}

TEST_F(ProgrammeTableTest, WritingOutsideAnAppendOrEditIsAnError) {
    // With a record present, the errors below come from the missing edit mode and not from an
    // empty table. Add ends with PostRecord, which leaves that mode.
    Add(sub_, "A", day_);
    const std::vector<std::function<void()>> writes = {
        [&] { sub_.WriteText("Title", "x"); },
        [&] { sub_.WriteInteger("flag", 1); },
        [&] { sub_.WriteDateTime("EndDateTime", day_); },
        [&] { sub_.ClearValue("Memo"); },
    };
    for (const auto& write : writes) {
        EXPECT_EQ(ErrorOf(write), "kbmMemTableSub: Dataset is not in edit mode.");
    }
    // CancelRecord gives back the old values, here the empty title that Add wrote, and ends the
    // edit mode, so the next write is refused again.
    sub_.EditRecord();
    sub_.WriteText("Title", "x");
    sub_.CancelRecord();
    EXPECT_EQ(sub_.ReadText("Title"), "");
    EXPECT_EQ(ErrorOf([&] { sub_.WriteText("Title", "y"); }),
              "kbmMemTableSub: Dataset is not in edit mode.");
}

// IsNull tells apart what the read calls do not: an unset field and one set to empty or zero read
// alike.
TEST_F(ProgrammeTableTest, NullFieldsReadAsEmptyZeroAndDateTimeZero) {
    sub_.AppendRecord();
    sub_.WriteText("Title", "");
    sub_.WriteInteger("Categorie", 0);
    sub_.PostRecord();

    EXPECT_FALSE(sub_.IsNull("Title"));  // an empty text is a value
    EXPECT_EQ(sub_.ReadText("Title"), "");
    EXPECT_FALSE(sub_.IsNull("Categorie"));
    // ReadText also works on a number and gives its decimal form, so a stored zero reads as "0"
    // where a null reads as an empty text.
    EXPECT_EQ(sub_.ReadText("Categorie"), "0");
    for (const char* name :
         {"TVChannel", "Memo", "url", "GCODE", "Filler", "flag", "StartDateTime", "EndDateTime"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sub_.IsNull(name));
        EXPECT_EQ(sub_.ReadText(name), "");
    }
    EXPECT_EQ(sub_.ReadInteger("flag"), 0);
    EXPECT_EQ(sub_.ReadDateTime("EndDateTime"), 0.0);

    sub_.EditRecord();
    // Clearing is the way back to null. Writing an empty text would leave a value in the field.
    sub_.ClearValue("Title");
    sub_.PostRecord();
    EXPECT_TRUE(sub_.IsNull("Title"));
}

TEST_F(ProgrammeTableTest, CutsTextsToTheFieldSizeAtAWholeCharacter) {
    const std::string a30(30, 'a');
    const std::string x28(28, 'x');
    struct Case {
        const char* what;
        const char* field;
        std::string text;
        std::string stored;
    };
    // TVChannel holds 30 bytes. With 28 letters and two double-byte characters, 32 bytes, the
    // first character ends exactly at the limit and stays. With 29 letters the limit falls inside
    // the character, which goes whole, so 29 bytes remain. The second byte of 違 could itself begin
    // a character, so the cut cannot be judged from the bytes near the limit alone; the text has
    // to be followed from its start. A lead byte without its second byte is dropped even when
    // there is room.
    const Case cases[] = {
        {"31 single bytes", "TVChannel", a30 + "b", a30},
        {"exactly the size", "TVChannel", a30, a30},
        {"double-byte character across the limit", "TVChannel", std::string(29, 'a') + "局",
         std::string(29, 'a')},
        {"double-byte character ending at the limit", "TVChannel", x28 + "局局", x28 + "局"},
        {"only double-byte characters", "TVChannel",
         "日本テレビ放送網株式会社地上デジタル",  // 36 bytes
         "日本テレビ放送網株式会社地上デ"},
        {"second bytes in the lead byte range", "TVChannel", x28 + "違違",  // 0x88 0xE1
         x28 + "違"},
        {"second bytes in the lead byte range, across the limit", "TVChannel",
         std::string(29, 'a') + "違", std::string(29, 'a')},
        {"only such characters", "TVChannel", "違違違違違違違違違違違違違違違違",
         "違違違違違違違違違違違違違違違"},
        {"a lone lead byte at the end", "Title", "ab\x82", "ab"},
        {"a lone lead byte after such a character", "Title", "違\x88", "違"},
        {"half-width kana are single bytes", "TVChannel", std::string(31, '\xB1'),
         std::string(30, '\xB1')},
        {"title", "Title", std::string(255, 'a') + "番組", std::string(255, 'a')},
        {"GCODE", "GCODE", std::string(25, '1'), std::string(20, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sub_.AppendRecord();
        sub_.WriteText(c.field, c.text);
        // The cut is made by the write itself and can be seen before the record is posted.
        EXPECT_EQ(sub_.ReadText(c.field), c.stored);
        sub_.PostRecord();
        EXPECT_EQ(sub_.ReadText(c.field), c.stored);
        // CutToField gives the same result with no append or edit open, so a text can be compared
        // with a stored one in its cut form.
        EXPECT_EQ(sub_.CutToField(c.field, c.text), c.stored);
    }
}

// Writing to the computed field is not an error; the value is simply dropped. The same calls on
// the other table store it.
TEST_F(ProgrammeTableTest, ComputedFillerOfTheParseTableIsNeverStored) {
    mas_.AppendRecord();
    mas_.WriteText("Filler", "x");
    mas_.PostRecord();
    EXPECT_TRUE(mas_.IsNull("Filler"));
    sub_.AppendRecord();
    sub_.WriteText("Filler", "x");
    sub_.PostRecord();
    EXPECT_EQ(sub_.ReadText("Filler"), "x");
}

TEST_F(ProgrammeTableTest, WalksRecordsAndStopsAtTheLastVisibleOne) {
    // In an empty table the walk is over before it starts, and reading gives an empty text instead
    // of an error.
    sub_.MoveFirst();
    EXPECT_TRUE(sub_.AtEnd());
    EXPECT_EQ(sub_.ReadText("Title"), "");

    Add(sub_, "A", day_, "one");
    Add(sub_, "A", day_, "two");
    sub_.MoveFirst();
    EXPECT_FALSE(sub_.AtEnd());
    EXPECT_EQ(sub_.ReadText("Title"), "one");
    sub_.MoveNext();
    EXPECT_FALSE(sub_.AtEnd());
    // Reaching the last record does not end the walk; only the next MoveNext does, and it leaves
    // that record current. So a loop that tests AtEnd before each round sees the last record
    // exactly once.
    sub_.MoveNext();
    EXPECT_TRUE(sub_.AtEnd());
    EXPECT_EQ(sub_.ReadText("Title"), "two");
    sub_.MoveNext();
    EXPECT_TRUE(sub_.AtEnd());
    EXPECT_EQ(sub_.ReadText("Title"), "two");
}

TEST_F(ProgrammeTableTest, AppendedRecordIsCurrentAndGoesToTheEnd) {
    Add(sub_, "A", day_, "one");
    sub_.AppendRecord();
    sub_.WriteText("Title", "two");
    EXPECT_EQ(sub_.ReadText("Title"), "two");  // the pending record is current
    sub_.PostRecord();
    EXPECT_EQ(sub_.ReadText("Title"), "two");
    // A cancelled append leaves no trace: the count stays at two and no empty record is added to
    // the walk.
    sub_.AppendRecord();
    sub_.CancelRecord();
    EXPECT_EQ(sub_.RecordCount(), 2u);
    EXPECT_EQ(Titles(sub_), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ProgrammeTableTest, SortsByStartKeepingTheRowOrderOfEqualStarts) {
    // A date-time counts days, so one hour is 1/24 and day_ + 6 * h is six in the morning.
    const double h = 1.0 / 24;
    Add(sub_, "A", day_ + 6 * h, "6a");
    Add(sub_, "A", day_ + 5 * h, "5a");
    Add(sub_, "B", day_ + 6 * h, "6b");
    Add(sub_, "A", day_ + 5 * h, "5b");
    Add(sub_, "A", day_ + 4 * h, "4");
    sub_.SortByField("StartDateTime");
    // The sort is stable: 5a stands before 5b and 6a before 6b because they were added in that
    // order.
    EXPECT_EQ(Titles(sub_), (std::vector<std::string>{"4", "5a", "5b", "6a", "6b"}));
    // Sorted until closed: a later record joins in its place, after equal ones.
    Add(sub_, "C", day_ + 5 * h, "5c");
    EXPECT_EQ(Titles(sub_), (std::vector<std::string>{"4", "5a", "5b", "5c", "6a", "6b"}));
}

TEST_F(ProgrammeTableTest, FilterAsksTheCallbackWithTheTestedRecordAndTheCondition) {
    Add(sub_, "A", day_, "a1");
    Add(sub_, "B", day_, "b1");
    Add(sub_, "A", day_, "a2");
    Add(sub_, "A", day_, "skip");
    std::vector<std::string> asked;
    // The callback reads through the table it is given, so the record under test has to be the
    // current one during the call. Each title asked about is noted, to show later that no call was
    // made.
    sub_.SetOnFilterRecord([&](ProgrammeTable& t, bool& accept) {
        asked.push_back(t.ReadText("Title"));
        accept = t.ReadText("Title") != "skip";
    });

    struct Case {
        bool filtered;
        const char* channel;  // nullptr: no condition
        std::vector<std::string> visible;
    };
    // A record is visible when both the condition and the callback accept it: under "A" the
    // condition lets a1, a2 and skip through, and the callback then refuses skip. In the first
    // case the condition is set but filtering is off, so neither of them counts.
    const Case cases[] = {
        {false, "A", {"a1", "b1", "a2", "skip"}},
        {true, nullptr, {"a1", "b1", "a2"}},
        {true, "A", {"a1", "a2"}},
        {true, "B", {"b1"}},
        {true, "a", {}},  // byte for byte: letter case counts
        {true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.filtered << " " << (c.channel ? c.channel : "-"));
        if (c.channel) {
            sub_.SetFieldFilter("TVChannel", c.channel);
        } else {
            sub_.ClearFieldFilter();
        }
        sub_.SetFiltered(c.filtered);
        EXPECT_EQ(Titles(sub_), c.visible);
    }
    // The condition and the callback stay set, and only the switch is turned off, which must be
    // enough to show each record without asking.
    sub_.SetFiltered(false);
    asked.clear();
    Titles(sub_);
    EXPECT_TRUE(asked.empty());  // no callback while not filtered
}

TEST_F(ProgrammeTableTest, ConditionComparesTheStoredTextOfTheField) {
    Add(sub_, "A", day_, "a");
    // This record never gets a channel, so its TVChannel is null and not an empty text.
    sub_.AppendRecord();
    sub_.WriteText("Title", "no channel");
    sub_.PostRecord();
    sub_.SetFiltered(true);
    sub_.SetFieldFilter("TVChannel", "");
    EXPECT_EQ(Titles(sub_), (std::vector<std::string>{"no channel"}));  // null reads as ""
    // The condition is not tied to the channel. Setting it on Title replaces the one before, so
    // the two are not combined.
    sub_.SetFieldFilter("Title", "a");
    EXPECT_EQ(Titles(sub_), (std::vector<std::string>{"a"}));
}

TEST_F(ProgrammeTableTest, LocatesTheFirstVisibleExactStart) {
    const double h = 1.0 / 24;
    Add(sub_, "A", day_ + 5 * h, "a5");
    Add(sub_, "B", day_ + 5 * h, "b5");
    Add(sub_, "B", day_ + 5 * h, "b5 again");
    Add(sub_, "B", day_ + 6 * h, "b6");

    struct Case {
        const char* what;
        bool filtered;
        const char* channel;
        TDateTime start;
        const char* found;  // nullptr: not found
    };
    // Starts are compared as exact doubles. 1e-9 of a day is about 86 microseconds, far less than
    // a second, and still enough for no match.
    const Case cases[] = {
        {"no filter: first of any channel", false, nullptr, day_ + 5 * h, "a5"},
        {"condition on the channel", true, "B", day_ + 5 * h, "b5"},
        {"other start", true, "B", day_ + 6 * h, "b6"},
        {"exact value, no tolerance", true, "B", day_ + 6 * h + 1e-9, nullptr},
        {"start of another channel", true, "A", day_ + 6 * h, nullptr},
        {"unknown channel", true, "C", day_ + 5 * h, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sub_.SetFiltered(c.filtered);
        if (c.channel) {
            sub_.SetFieldFilter("TVChannel", c.channel);
        } else {
            sub_.ClearFieldFilter();
        }
        // Puts the table on a known record first, so that the check below can tell whether a
        // look-up without a match moved it.
        sub_.MoveFirst();
        const std::string before = sub_.ReadText("Title");
        bool found = sub_.LocateEqual("StartDateTime", c.start);
        EXPECT_EQ(found, c.found != nullptr);
        EXPECT_EQ(sub_.ReadText("Title"), c.found ? c.found : before);  // not found: stays
    }

    // The callback hides the first match: the next one is found.
    sub_.SetFieldFilter("TVChannel", "B");
    // Filtering is still on from the last case. The condition leads to b5, the callback refuses
    // it, and the search has to go on to the next record with the same channel and start.
    sub_.SetOnFilterRecord(
        [](ProgrammeTable& t, bool& accept) { accept = t.ReadText("Title") != "b5"; });
    ASSERT_TRUE(sub_.LocateEqual("StartDateTime", day_ + 5 * h));
    EXPECT_EQ(sub_.ReadText("Title"), "b5 again");
    // A callback alone (no condition) is searched record by record.
    sub_.ClearFieldFilter();
    // With the condition gone b5 is still refused, but a5 comes before it in row order and is
    // accepted.
    ASSERT_TRUE(sub_.LocateEqual("StartDateTime", day_ + 5 * h));
    EXPECT_EQ(sub_.ReadText("Title"), "a5");
}

// The index behind LocateEqual and the channel walk must follow every append and edit: the same
// operations on an indexed table and on one searched record by record agree at every step.
TEST_F(ProgrammeTableTest, IndexFollowsAppendsAndEdits) {
    const double h = 1.0 / 24;
    ProgrammeTable& indexed = sub_;  // searched through the condition on TVChannel
    ProgrammeTable& scanned = mas_;  // the same channel through the callback only
    std::string channel;
    // The lambda refers to the local channel, so assigning to that string changes what this table
    // shows. It has to be set together with the condition of the other table, or the two would
    // show different channels.
    scanned.SetOnFilterRecord(
        [&](ProgrammeTable& t, bool& accept) { accept = t.ReadText("TVChannel") == channel; });
    indexed.SetFiltered(true);
    scanned.SetFiltered(true);

    struct Step {
        // Both edit kinds first look up a record by channel and hour and then change one of the
        // two values that the index is built on.
        enum { Append, EditStart, EditChannel } op;
        const char* channel;  // the channel filtered on, and of an appended record
        int hour;             // appended start, or start looked up before an edit
        int newHour;          // an edit's new start
        const char* title;
        const char* newChannel;
    };
    // An edit takes the first visible record at that hour, so the outcome depends on the steps
    // before it. The first edit at 5:00 in channel A takes a5; once that has moved to 7:00, the
    // second finds a5 twice.
    const Step steps[] = {
        {Step::Append, "A", 5, 0, "a5", nullptr},
        {Step::Append, "B", 5, 0, "b5", nullptr},
        {Step::Append, "A", 6, 0, "a6", nullptr},
        {Step::Append, "A", 5, 0, "a5 twice", nullptr},
        {Step::EditStart, "A", 5, 7, nullptr, nullptr},  // a5 moves to 7:00
        {Step::EditStart, "A", 5, 6, nullptr, nullptr},  // a5 twice joins a6 at 6:00
        {Step::EditChannel, "B", 5, 0, nullptr, "A"},    // b5 moves to channel A
        {Step::Append, "B", 5, 0, "b5 new", nullptr},
        {Step::EditStart, "A", 6, 5, nullptr, nullptr},  // a6 back to 5:00
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i);
        channel = s.channel;
        indexed.SetFieldFilter("TVChannel", s.channel);
        for (ProgrammeTable* t : {&indexed, &scanned}) {
            if (s.op == Step::Append) {
                Add(*t, s.channel, day_ + s.hour * h, s.title);
                continue;
            }
            t->MoveFirst();
            // Fails the test at once when there is no such record, since the edit after it would
            // then change whichever record happens to be current.
            ASSERT_TRUE(t->LocateEqual("StartDateTime", day_ + s.hour * h));
            t->EditRecord();
            if (s.op == Step::EditStart) t->WriteDateTime("StartDateTime", day_ + s.newHour * h);
            if (s.op == Step::EditChannel) t->WriteText("TVChannel", s.newChannel);
            t->PostRecord();
        }
        // Both channels are compared after each step, and not only the one just changed, so an
        // entry left behind in the old channel would be noticed as well.
        for (const char* ch : {"A", "B"}) {
            channel = ch;
            indexed.SetFieldFilter("TVChannel", ch);
            EXPECT_EQ(Titles(indexed), Titles(scanned)) << ch;
            // The hours go one beyond the used ones at both ends, so look-ups without a match are
            // compared too. Titles has left both tables at their end, so a hit also shows that the
            // search does not start from the current record.
            for (int hour = 4; hour <= 8; ++hour) {
                bool a = indexed.LocateEqual("StartDateTime", day_ + hour * h);
                bool b = scanned.LocateEqual("StartDateTime", day_ + hour * h);
                ASSERT_EQ(a, b) << ch << " " << hour;
                if (a) {
                    EXPECT_EQ(indexed.ReadText("Title"), scanned.ReadText("Title"));
                }
            }
        }
    }
    channel = "A";
    indexed.SetFieldFilter("TVChannel", "A");
    // Edits change neither the place of a record nor its title: b5 now belongs to channel A but
    // keeps its row, ahead of a6.
    EXPECT_EQ(Titles(indexed), (std::vector<std::string>{"a5", "b5", "a6", "a5 twice"}));

    // Sorted, the walk and the look-up follow the sort order.
    indexed.SortByField("StartDateTime");
    scanned.SortByField("StartDateTime");
    // The starts are by now 5:00 for b5 and a6, 6:00 for a5 twice and 7:00 for a5. The tie at 5:00
    // keeps the row order.
    EXPECT_EQ(Titles(indexed), (std::vector<std::string>{"b5", "a6", "a5 twice", "a5"}));
    EXPECT_EQ(Titles(indexed), Titles(scanned));
    ASSERT_TRUE(indexed.LocateEqual("StartDateTime", day_ + 6 * h));
    EXPECT_EQ(indexed.ReadText("Title"), "a5 twice");
}

// Removing rows in one pass keeps the others in their order, sorted or not, and the look-ups
// by channel and start see only what is left.
TEST_F(ProgrammeTableTest, RemovedRowsLeaveTheOrderAndTheIndexOfTheRest) {
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        // Closing and opening again empties the table and ends the sort order, so both rounds
        // start alike. There is no file, so nothing is written or read.
        mas_.Close();
        mas_.Open();
        Add(mas_, "Ａ", 3, "a3");
        Add(mas_, "Ｂ", 1, "b1");
        Add(mas_, "Ａ", 1, "a1");
        Add(mas_, "Ａ", 2, "a2");
        Add(mas_, "Ｂ", 2, "b2");
        mas_.SetFieldFilter("TVChannel", "Ａ");
        mas_.SetFiltered(true);
        ASSERT_TRUE(mas_.LocateEqual("StartDateTime", 2));  // the index is built
        mas_.SetFiltered(false);
        if (sorted) mas_.SortByField("StartDateTime");
        std::vector<uint32_t> rows;
        mas_.ForEachRow([&](uint32_t r, const ProgrammeRow& row, const std::string& channel) {
            // Picks b1, a2 and b2. Rows are numbered from 0 in the order they were added, and the
            // walk gives them in that order in a sorted table too, so the list is 1, 3, 4 in both
            // rounds.
            if (row.start == 2 || (channel == "Ｂ" && row.start == 1)) rows.push_back(r);
        });
        EXPECT_EQ(rows, (std::vector<uint32_t>{1, 3, 4}));
        mas_.RemoveRows(rows);
        EXPECT_EQ(mas_.RecordCount(), 2u);
        EXPECT_EQ(Titles(mas_), sorted ? (std::vector<std::string>{"a1", "a3"})
                                       : (std::vector<std::string>{"a3", "a1"}));
        // The condition on the first channel is still set, so switching the filter on brings back
        // the look-up by channel and start.
        mas_.SetFiltered(true);
        EXPECT_FALSE(mas_.LocateEqual("StartDateTime", 2));
        ASSERT_TRUE(mas_.LocateEqual("StartDateTime", 1));
        EXPECT_EQ(mas_.ReadText("Title"), "a1");
        mas_.SetFieldFilter("TVChannel", "Ｂ");
        // Both records of this channel are gone, which must give an empty walk and not an error.
        EXPECT_EQ(Titles(mas_), std::vector<std::string>{});
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
        Add(mas_, "Ｂ", 0.5, "b0");  // a sorted table places a new record among the rest
        // 0.5 is the lowest start. The sorted table puts the record first, and the unsorted one
        // leaves it at the end where it was added.
        EXPECT_EQ(Titles(mas_), sorted ? (std::vector<std::string>{"b0", "a1", "a3"})
                                       : (std::vector<std::string>{"a3", "a1", "b0"}));
    }
}

TEST_F(ProgrammeTableTest, OperationsOnAClosedTableAreErrors) {
    sub_.Close();
    EXPECT_FALSE(sub_.Active());
    EXPECT_EQ(ErrorOf([&] { sub_.AppendRecord(); }),
              "kbmMemTableSub: 閉じたデータセットでは実行できません");
    EXPECT_EQ(ErrorOf([&] { sub_.MoveFirst(); }),
              "kbmMemTableSub: 閉じたデータセットでは実行できません");
    sub_.Close();  // closing a closed table does nothing
}

TEST_F(ProgrammeTableTest, EditingAnEmptyTableIsAnError) {
    // The table is open but has no record to edit, which has its own message, different from the
    // one for a closed table.
    EXPECT_EQ(ErrorOf([&] { sub_.EditRecord(); }),
              "kbmMemTableSub: 空のデータセットでは実行できません");
}

TEST_F(ProgrammeTableTest, TypeMismatchIsATableError) {
    Add(sub_, "A", day_);
    EXPECT_EQ(ErrorOf([&] { sub_.ReadInteger("Title"); }),
              "kbmMemTableSub: 項目 'Title' の型が違います (String に Integer を使用)");
    // The look-up takes a date-time, so the field must be of that type. Naming a text field raises
    // an error and is not treated as a search without a match.
    EXPECT_EQ(ErrorOf([&] { sub_.LocateEqual("TVChannel", day_); }),
              "kbmMemTableSub: 項目 'TVChannel' の型が違います (String に DateTime を使用)");
}

}  // namespace
}  // namespace kestrel
