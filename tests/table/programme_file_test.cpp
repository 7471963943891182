// The programme file: what Close writes, byte for byte, and what Open reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/datetime.h"
#include "platform/services.h"
#include "support/fake_locale.h"
#include "support/recording_file_system.h"
#include "table/programme_format.h"
#include "table/programme_table.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// A path here is a key into the in-memory file map of fs_, so nothing reaches a real disk. kTemp
// is the name that Close derives from kFile by putting $$$ in place of the extension.
const char* const kFile = "C:\\Orlimo\\tvdata0.csv";
const char* const kTemp = "C:\\Orlimo\\tvdata0.$$$";
// Ten labels, each followed by a comma, the last one too. Record lines have the same shape, so a
// record whose fields are all null is ten commas and a line end. The last two labels are equal,
// which matters when a file is read back by label.
const char* const kLabels =
    "\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"URL\","
    "\"GCODE\",\"予備\",\"予備\",\r\n";

// Binary mode keeps CR LF pairs and double-byte text exactly as stored, which the byte-for-byte
// comparison needs. A fixture that cannot be opened gives an empty string, so it shows up as a
// mismatch and not as an error of its own.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(KESTREL_TEST_DATA) + "/table/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgrammeFileTest : public ::testing::Test {
  protected:
    // The services hold pointers to the two fakes. A test can therefore change fs_ or locale_ at
    // any time, and the tables it opens afterwards see the change.
    ProgrammeFileTest() : services_(platform::Services{&fs_, nullptr, &locale_}) {}

    // The records of both fixtures.
    void AddFixtureRecords(ProgrammeTable& t) {
        // The three records cover different ground: one with a value in each field, one with a
        // midnight start, a zero end and text full of marked characters, and one that has a start
        // only.
        const TDateTime jan5 = EncodeDate(2005, 1, 5);
        t.AppendRecord();
        t.WriteDateTime("StartDateTime", jan5 + EncodeTime(5, 0));
        t.WriteText("TVChannel", "ＮＨＫ総合");
        t.WriteDateTime("EndDateTime", jan5 + EncodeTime(5, 30));
        t.WriteText("Title", "ニュース");
        t.WriteText("Memo", "(～5:30)");
        t.WriteInteger("Categorie", 0);
        t.WriteText("url", "http://example.jp/a");
        t.WriteText("GCODE", "G1");
        t.WriteInteger("flag", 0);
        t.WriteText("Filler", "予備テキスト");
        t.PostRecord();
        t.AppendRecord();
        t.WriteDateTime("StartDateTime", jan5);
        t.WriteText("TVChannel", "テレビ東京");
        // Zero is a value of its own and not a null: it is written as 30/12/1899, reads back as
        // 0.0, and IsNull stays false.
        t.WriteDateTime("EndDateTime", 0);
        t.WriteText("Title", "映画 \"字幕\",100%");
        t.WriteText("Memo", "一行目\r\n二行目");
        t.WriteInteger("Categorie", -3);
        // An empty text is written as a pair of quotes, while the url of this record, never set,
        // leaves nothing between its commas.
        t.WriteText("GCODE", "");
        t.PostRecord();
        t.AppendRecord();
        t.WriteDateTime("StartDateTime", EncodeDate(2004, 12, 31) + EncodeTime(23, 45));
        t.PostRecord();
    }

    // Returns what Close wrote for the fixture records under the given settings. The old file has
    // to go first: Open would otherwise load the records of an earlier call, and the new ones
    // would be added after them.
    std::string WrittenBy(const TableSettings& settings) {
        fs_.files.erase(kFile);
        ProgrammeTable t(settings);
        t.SetPersistentFile(kFile);
        t.Open();
        AddFixtureRecords(t);
        t.Close();
        return fs_.files[kFile];
    }

    // Order matters here: services_ points into the two members above it, so it is declared last,
    // set up after them and destroyed before them.
    testing::RecordingFileSystem fs_;
    testing::FakeLocale locale_;
    platform::ScopedServices services_;
};

// The same records go through both kinds of table. Only the settings differ, so the Filler text of
// the first record reaches the first file and is missing from the second.
TEST_F(ProgrammeFileTest, WritesTheFixtureByteForByte) {
    EXPECT_EQ(WrittenBy(SubTableSettings()), Fixture("sub_three_records.csv"));
    // The parse and data set table: Filler computed, its column always empty.
    EXPECT_EQ(WrittenBy(MasTableSettings()), Fixture("mas_three_records.csv"));
}

// The file in the form of one table is read by a table with the other settings, which shows that
// the two share one format.
TEST_F(ProgrammeFileTest, ReadsTheFixtureBack) {
    fs_.files[kFile] = Fixture("mas_three_records.csv");
    ProgrammeTable t(SubTableSettings());
    t.SetPersistentFile(kFile);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 3u);
    // Open leaves the first record current, so it can be read without a MoveFirst.
    EXPECT_EQ(t.ReadDateTime("StartDateTime"), EncodeDate(2005, 1, 5) + EncodeTime(5, 0));
    EXPECT_EQ(t.ReadText("TVChannel"), "ＮＨＫ総合");
    EXPECT_EQ(t.ReadText("Memo"), "(～5:30)");
    EXPECT_EQ(t.ReadText("GCODE"), "G1");
    t.MoveNext();
    EXPECT_EQ(t.ReadDateTime("StartDateTime"), EncodeDate(2005, 1, 5));
    EXPECT_EQ(t.ReadDateTime("EndDateTime"), 0.0);
    EXPECT_FALSE(t.IsNull("EndDateTime"));
    EXPECT_EQ(t.ReadText("Title"), "映画 \"字幕\",100%");
    EXPECT_EQ(t.ReadText("Memo"), "一行目\r\n二行目");
    EXPECT_EQ(t.ReadInteger("Categorie"), -3);
    EXPECT_TRUE(t.IsNull("url"));
    EXPECT_TRUE(t.IsNull("GCODE"));  // written as "", an empty value reads as null
    t.MoveNext();
    EXPECT_EQ(t.ReadDateTime("StartDateTime"), EncodeDate(2004, 12, 31) + EncodeTime(23, 45));
    EXPECT_TRUE(t.IsNull("TVChannel"));

    // Both "予備" columns go to flag, the empty tenth last: flag and Filler are always null.
    for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) {
        EXPECT_TRUE(t.IsNull("flag"));
        EXPECT_TRUE(t.IsNull("Filler"));
    }
}

// The marked bytes are found many at a time: each is escaped wherever it stands in a long text,
// next to another or at either end, and the text between is copied as it is.
TEST(ProgrammeFormat, TextValuesEscapeEachMarkedByteWhereverItStands) {
    // A plain model that goes byte by byte, to compare with the faster search in AppendTextValue.
    // A quote is doubled and the other four marked bytes become a percent sign and a second
    // character, so a%b turns into a%%b inside the quotes.
    const auto escaped = [](std::string_view text) {
        std::string out = "\"";
        for (char c : text) {
            switch (c) {
                case '%':
                    out += "%%";
                    break;
                case '\r':
                    out += "%c";
                    break;
                case '\n':
                    out += "%n";
                    break;
                case '\0':
                    out += "%0";
                    break;
                case '"':
                    out += "\"\"";
                    break;
                default:
                    out += c;
            }
        }
        return out + "\"";
    };
    // In Shift-JIS ソ, 十, 能 and 表 have 0x5C, the backslash, as their second byte (ソ is 0x83 0x5C).
    // It is not one of the marked bytes and has to pass through unchanged.
    const std::string plain = "番組表ソ十能 abcdefghijklmnopqrstuvwxyz0123456789";  // 47 bytes
    for (const char marked : {'%', '\r', '\n', '\0', '"'}) {
        // The position counts bytes, up to and including the end, so some insertions fall between
        // the two bytes of a character. Escaping looks at single bytes and takes no notice of
        // character boundaries.
        for (size_t at = 0; at <= plain.size(); ++at) {
            // A run of two checks neighbours: two quotes have to give four, and two percent signs
            // four, with no byte skipped after the first hit.
            for (const size_t run : {1u, 2u}) {
                std::string text = plain;
                text.insert(at, run, marked);
                // The output starts non-empty to show that the function appends to what is there
                // and does not replace it.
                std::string out = "x";
                AppendTextValue(out, text);
                ASSERT_EQ(out, "x" + escaped(text)) << int(marked) << " at " << at;
            }
        }
    }
    std::string out;
    AppendTextValue(out, "");
    EXPECT_EQ(out, "\"\"");
}

// Opening without a file is no error, and Close creates the file even when there is not one record
// to write.
TEST_F(ProgrammeFileTest, EmptyTableWritesTheLabelLineOnly) {
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile(kFile);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0u);  // no file yet: an empty open table
    t.MoveFirst();
    EXPECT_TRUE(t.AtEnd());
    t.Close();
    EXPECT_EQ(fs_.files[kFile], kLabels);
}

// The date part is day/month/year whatever the settings; only the time part follows the regional
// clock, and it is left out when hours, minutes and seconds are all zero.
TEST_F(ProgrammeFileTest, WritesDateTimesWithTheRegionalClock) {
    const TDateTime jan5 = EncodeDate(2005, 1, 5);
    struct Case {
        const char* what;
        // These go into locale_.format in another order, with markerFirst last, so the initialiser
        // in the loop has to be kept in step with both structs.
        bool leadingZero, twelveHour, markerFirst;
        const char* am;
        const char* pm;
        TDateTime value;
        const char* written;
    };
    // On the 12-hour clock 17:05 is 5:05 with the afternoon marker, noon stays 12 and 0:10 becomes
    // 12:10 with the morning marker. The value with 500 ms has no whole second, so it is written
    // as a bare date, just as midnight is.
    const Case cases[] = {
        {"24-hour, no leading zero", false, false, true, "", "", jan5 + EncodeTime(5, 30),
         "05/01/2005 5:30:00"},
        {"24-hour, leading zero", true, false, true, "", "", jan5 + EncodeTime(5, 30),
         "05/01/2005 05:30:00"},
        {"seconds", false, false, true, "", "", jan5 + EncodeTime(23, 59, 58),
         "05/01/2005 23:59:58"},
        {"midnight is the date alone", true, true, true, "午前", "午後", jan5, "05/01/2005"},
        {"milliseconds are not written", false, false, true, "", "",
         jan5 + EncodeTime(0, 0, 0, 500), "05/01/2005"},
        {"zero", false, false, true, "", "", 0, "30/12/1899"},
        {"12-hour, marker first", false, true, true, "午前", "午後", jan5 + EncodeTime(5, 30),
         "05/01/2005 午前 5:30:00"},
        {"12-hour afternoon", false, true, true, "午前", "午後", jan5 + EncodeTime(17, 5),
         "05/01/2005 午後 5:05:00"},
        {"12-hour, noon", false, true, true, "午前", "午後", jan5 + EncodeTime(12, 0),
         "05/01/2005 午後 12:00:00"},
        {"12-hour, after midnight", true, true, false, "AM", "PM", jan5 + EncodeTime(0, 10),
         "05/01/2005 12:10:00 AM"},
        {"12-hour, marker after", true, true, false, "AM", "PM", jan5 + EncodeTime(21, 0),
         "05/01/2005 09:00:00 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the table is opened, and left alone until the file has been read again, so
        // writing and reading use the same clock.
        locale_.format = {c.leadingZero, c.twelveHour, c.am, c.pm, c.markerFirst};
        fs_.files.erase(kFile);
        {
            ProgrammeTable t(SubTableSettings());
            t.SetPersistentFile(kFile);
            t.Open();
            t.AppendRecord();
            t.WriteDateTime("StartDateTime", c.value);
            t.PostRecord();
            t.Close();
        }
        // The quoted start is followed by ten commas: its own and one for each of the nine null
        // fields.
        EXPECT_EQ(fs_.files[kFile], std::string(kLabels) + "\"" + c.written + "\",,,,,,,,,,\r\n");
        // What the writer writes on this machine reads back.
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(kFile);
        t.Open();
        // Compared as ISO text and not as doubles: the case with 500 ms loses them in the file, so
        // its two raw values differ.
        EXPECT_EQ(FormatIsoDateTime(t.ReadDateTime("StartDateTime")), FormatIsoDateTime(c.value));
        // An open table writes its file when it is destroyed. Taking the file name away first
        // keeps this one from doing so at the end of the round.
        t.SetPersistentFile("");
    }
}

TEST_F(ProgrammeFileTest, ReadsLabelsLineEndsAndValuesAsTheWriterNeverWritesThem) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, because one case has a NUL byte inside the text
        // and would end there.
        std::string file;
        const char* field;
        std::vector<std::string> values;  // of field, record by record; "<null>" for null
    };
    // In the case of empty labels the fourth label stands for the fourth field, so the fourth
    // value lands in Title. In the last case 29 single bytes and one double-byte character make 31
    // bytes for a field of 30; the character does not fit whole and is dropped whole.
    const Case cases[] = {
        {"labels match whatever the letter case",
         "\"url\",\"gcode\",\r\n\"x\",\"y\",\r\n",
         "GCODE",
         {"y"}},
        {"an unknown label is skipped", "\"Foo\",\"番組名\",\r\n\"x\",\"y\",\r\n", "Title", {"y"}},
        {"an empty label takes the field at its place",
         "\"\",\"\",\"\",\"\",\r\n,,,\"t\",\r\n",
         "Title",
         {"t"}},
        {"LF, CR, NUL and blank lines end lines",
         "\"番組名\"\n\n\"a\"\r\r\"b\"\0\"c\""s,
         "Title",
         {"a", "b", "c"}},
        {"the last line needs no line end", "\"番組名\",\r\n\"a\",", "Title", {"a"}},
        {"a short line leaves the rest null",
         "\"番組名\",\"内容\",\r\n\"a\"\r\n",
         "Memo",
         {"<null>"}},
        {"values beyond the labels are ignored",
         "\"番組名\",\r\n\"a\",\"b\",\"c\",\r\n",
         "Title",
         {"a"}},
        {"an unquoted value reads as empty",
         "\"番組名\",\"内容\",\r\nabc,\"m\",\r\n",
         "Title",
         {"<null>"}},
        {"a doubled quote is one quote",
         "\"番組名\",\r\n\"say \"\"hi\"\"\",\r\n",
         "Title",
         {"say \"hi\""}},
        {"a percent sign before another byte stays",
         "\"番組名\",\r\n\"50%x%\",\r\n",
         "Title",
         {"50%x%"}},
        {"a text is cut to its field",
         "\"チャンネル\",\r\n\"" + std::string(29, 'a') + "局\",\r\n",
         "TVChannel",
         {std::string(29, 'a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs_.files[kFile] = c.file;
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(kFile);
        t.Open();
        std::vector<std::string> got;
        for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) {
            // Null gets a marker of its own, since ReadText gives an empty string for it and the
            // two could not be told apart in the list.
            got.push_back(t.IsNull(c.field) ? "<null>" : t.ReadText(c.field));
        }
        EXPECT_EQ(got, c.values);
        t.SetPersistentFile("");
    }
}

// By default reading is all or nothing: one value that does not convert raises ConvertError with
// the file name and the value, and none of the records read before it stay available.
TEST_F(ProgrammeFileTest, AValueThatDoesNotConvertEndsTheOpenAndLeavesTheTableClosed) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Five commas lead from the start to the sixth value, which is Categorie. 99999999999 consists
    // of digits only but is beyond the 32-bit range, the largest value being 2147483647, so it is
    // refused and not wrapped.
    const Case cases[] = {
        {"\"32/01/2005\",,,,,\"1\",", "の値 '32/01/2005' は日付時刻に変換できません"},
        {"\"05/01/2005 25:00:00\",", "の値 '05/01/2005 25:00:00' は日付時刻に変換できません"},
        {"\"2005-01-05\",", "の値 '2005-01-05' は日付時刻に変換できません"},
        {"\"05/01/2005\",,,,,\"1x\",", "の値 '1x' は整数に変換できません"},
        {"\"05/01/2005\",,,,,\"99999999999\",", "の値 '99999999999' は整数に変換できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A good record stands before the bad line, so the error comes when part of the file is
        // already loaded.
        const std::string file = std::string(kLabels) + "\"05/01/2005\",\"A\",\r\n" + c.line;
        fs_.files[kFile] = file;
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(kFile);
        try {
            t.Open();
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "ファイル " + std::string(kFile) + " " + c.message);
        }
        EXPECT_FALSE(t.Active());
        // The table is closed already, so this must do nothing. If it wrote, the file would shrink
        // to the one good record.
        t.Close();
        EXPECT_EQ(fs_.files[kFile], file);  // not overwritten with the part read
    }
}

// Kept apart instead, those lines leave the table whole: every line that reads is loaded, each
// one that does not is given back byte for byte, and writing the table leaves them out.
TEST_F(ProgrammeFileTest, LinesThatDoNotConvertAreKeptApartWhenAskedTo) {
    const std::vector<std::string> bad = {
        "\"32/01/2005\",\"B\",,,,\"1\",",
        "\"2005/01/06 \x8c\xdf\x8c\xe3 5:00:00\",\"C\",",  // another regional clock (午後)
        "\"05/01/2005\",,,,,\"1x\",",
    };
    // The second bad line ends in a bare LF and the third has no line end at all. The lines are
    // given back without their line ends, so both compare equal to the entries of bad.
    fs_.files[kFile] = std::string(kLabels) + "\"05/01/2005\",\"A\",\r\n" + bad[0] + "\r\n" +
                       "\"06/01/2005\",\"D\",\r\n" + bad[1] + "\n" + bad[2];
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile(kFile);
    // Has to be set before Open, because the lines are sorted out while the file is read.
    t.SetKeepBadLines(true);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2u);
    EXPECT_EQ(t.TakeBadLines(), bad);
    // Taking the lines hands them over and empties the list, so a second call finds nothing.
    EXPECT_TRUE(t.TakeBadLines().empty());
    // From here on the lines taken above are the only copy of the bad ones: the file now holds
    // just the two loaded records.
    t.Close();
    EXPECT_EQ(fs_.files[kFile].find("\"B\""), std::string::npos);
    EXPECT_NE(fs_.files[kFile].find("\"D\""), std::string::npos);

    // Discard leaves the file as it is.
    const std::string before = fs_.files[kFile];
    // Discard is the way to close without writing: the posted record E is given up along with the
    // rest of the table in memory.
    t.Open();
    t.AppendRecord();
    t.WriteText("TVChannel", "E");
    t.PostRecord();
    t.Discard();
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(fs_.files[kFile], before);
}

// What the filter hides at the time of Close is gone from the file. To keep each record, filtering
// has to be switched off first.
TEST_F(ProgrammeFileTest, CloseWritesOnlyTheRecordsTheFilterLetsThrough) {
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile(kFile);
    t.Open();
    for (const char* channel : {"A", "B", "A"}) {
        t.AppendRecord();
        t.WriteText("TVChannel", channel);
        t.PostRecord();
    }
    t.SetFieldFilter("TVChannel", "A");
    t.SetFiltered(true);
    t.Close();
    EXPECT_EQ(fs_.files[kFile], std::string(kLabels) + ",\"A\",,,,,,,,,\r\n,\"A\",,,,,,,,,\r\n");
}

TEST_F(ProgrammeFileTest, CloseReplacesTheOldFileWithACompleteDurableTemporaryOne) {
    using Life = ProgrammeTable::FileLife;
    struct Case {
        const char* file;
        const char* temp;
        Life life;
    };
    // The extension is looked for in the last part of the path only. The dot in the folder a.b
    // does not count, so noext gets .$$$ added, while kestrel.dat has its extension replaced.
    const Case cases[] = {
        {kFile, kTemp, Life::Lasting},
        {"C:\\Temp\\kestrel.dat", "C:\\Temp\\kestrel.$$$", Life::Temporary},
        {"C:\\Temp\\noext", "C:\\Temp\\noext.$$$", Life::Lasting},
        {"C:\\a.b\\noext", "C:\\a.b\\noext.$$$", Life::Temporary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs_.files[c.file] = kLabels;
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(c.file, c.life);
        t.Open();
        // Cleared after Open, so that the log holds nothing but the steps of Close.
        fs_.log.clear();
        t.AppendRecord();
        t.WriteText("Title", "new");
        t.PostRecord();
        t.Close();
        EXPECT_EQ(fs_.files[c.file], std::string(kLabels) + ",,,\"new\",,,,,,,\r\n");
        EXPECT_EQ(fs_.files.count(c.temp), 0u);
        // Written (durably unless the file is a temporary one), then one replace; the old file
        // is never deleted first.
        const std::string written = c.life == Life::Lasting ? "durable " : "write ";
        // The first entry is the creation of the temporary file, the second its completion. For a
        // temporary life both read "write", so the order and the number of entries are what is
        // checked there.
        EXPECT_EQ(fs_.log,
                  (std::vector<std::string>{std::string("write ") + c.temp, written + c.temp,
                                            std::string("replace ") + c.temp + " " + c.file}));
    }
    // A table given a lasting file again after a temporary one writes it durably.
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile("C:\\Temp\\kestrel.dat", Life::Temporary);
    t.SetPersistentFile(kFile);
    t.Open();
    fs_.log.clear();
    t.Close();
    EXPECT_EQ(fs_.log[1], std::string("durable ") + kTemp);
}

TEST_F(ProgrammeFileTest, AFailedWriteOrReplaceIsAnErrorAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        bool failCreate, failDurable, failReplace;
        const char* message;
    };
    const Case cases[] = {
        {"temporary file cannot be created", true, false, false,
         "ファイル C:\\Orlimo\\tvdata0.$$$ を作成できません"},
        {"temporary file cannot be written", false, true, false,
         "ファイル C:\\Orlimo\\tvdata0.$$$ に書き込めません"},
        {"replace fails", false, false, true,
         "ファイル C:\\Orlimo\\tvdata0.csv を置き換えられません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned into the same object, so the pointer held by services_ stays valid while files,
        // log and failures of the previous case are cleared.
        fs_ = testing::RecordingFileSystem();
        // The old file has one record, which Open loads. With the appended one the table holds
        // two, and both must survive the error.
        const std::string old = std::string(kLabels) + ",,,\"old\",,,,,,,\r\n";
        fs_.files[kFile] = old;
        if (c.failCreate) fs_.failCreate.insert(kTemp);
        if (c.failDurable) fs_.failDurable.insert(kTemp);
        fs_.failReplace = c.failReplace;
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(kFile);
        t.Open();
        t.AppendRecord();
        t.WriteText("Title", "new");
        t.PostRecord();
        try {
            t.Close();
            ADD_FAILURE() << "no error";
        } catch (const KestrelError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The old file is untouched whichever step failed, and no temporary file is left behind,
        // also when it was already complete and only the replace failed.
        EXPECT_EQ(fs_.files[kFile], old);
        EXPECT_EQ(fs_.files.count(kTemp), 0u);
        // Still open with its records: a later Close can try again.
        EXPECT_TRUE(t.Active());
        EXPECT_EQ(t.RecordCount(), 2u);
        fs_.failCreate.clear();
        fs_.failDurable.clear();
        fs_.failReplace = false;
        // With the failures lifted, the same table writes both records, the old one first. Nothing
        // has to be entered again after an error.
        t.Close();
        EXPECT_EQ(fs_.files[kFile], old + ",,,\"new\",,,,,,,\r\n");
    }
}

TEST_F(ProgrammeFileTest, ATableIsWrittenOncePerOpeningAndAtDestructionWhenStillOpen) {
    {
        // No Close in this block: the destructor does the writing. The posted record reaches the
        // file and the one still being appended does not.
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(kFile);
        t.Open();
        t.AppendRecord();
        t.WriteText("Title", "kept");
        t.PostRecord();
        t.AppendRecord();
        t.WriteText("Title", "pending");  // dropped by Close
    }
    EXPECT_EQ(fs_.files[kFile], std::string(kLabels) + ",,,\"kept\",,,,,,,\r\n");
    fs_.log.clear();
    ProgrammeTable t(SubTableSettings());
    t.SetPersistentFile(kFile);
    t.Open();
    // Nothing has changed since Open, but the first Close still writes the file. The second finds
    // the table closed and does nothing, so one replace is logged.
    t.Close();
    t.Close();
    EXPECT_EQ(std::count_if(fs_.log.begin(), fs_.log.end(),
                            [](const std::string& s) { return s.rfind("replace", 0) == 0; }),
              1);
}

// Files are read in pieces: lines that cross a piece keep all their bytes.
TEST_F(ProgrammeFileTest, ReadsAFileLargerThanOnePiece) {
    std::string file = kLabels;
    const int n = 6000;
    // Title lengths run from 20 to 32 letters plus the number, so line ends fall at shifting
    // places and not at a fixed distance from the borders between pieces.
    for (int i = 0; i < n; ++i) {
        file += ",\"ch" + std::to_string(i % 7) + "\",,\"" + std::string(20 + i % 13, 'x') +
                std::to_string(i) + "\",,,,,,,\r\n";
    }
    // Makes sure that the text is longer than 196608 bytes, so that it really takes several pieces
    // to read.
    ASSERT_GT(file.size(), 3u * 64 * 1024);
    fs_.files[kFile] = file;
    ProgrammeTable t(SubTableSettings());
    t.SetPersistentFile(kFile);
    t.Open();
    ASSERT_EQ(t.RecordCount(), static_cast<size_t>(n));
    int i = 0;
    for (t.MoveFirst(); !t.AtEnd(); t.MoveNext(), ++i) {
        ASSERT_EQ(t.ReadText("Title"), std::string(20 + i % 13, 'x') + std::to_string(i));
        ASSERT_EQ(t.ReadText("TVChannel"), "ch" + std::to_string(i % 7));
    }
    t.Close();
    // The text was built just as the writer would write it, so reading and closing must give back
    // the same bytes.
    EXPECT_TRUE(fs_.files[kFile] == file);  // no diff of 200 kB on failure
}

}  // namespace
}  // namespace kestrel
