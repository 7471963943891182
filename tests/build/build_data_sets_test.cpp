// The build stage on real files: area files in a temporary folder merged into data set files
// beside the host.
#include "build/build_data_sets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/form_dll.h"
#include "build/merge_record.h"
#include "download/stage_fixture.h"
#include "platform/posix/posix_path.h"
#include "run/host_files.h"
#include "support/fakes.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

using testing::Exists;

// An end of 0 and empty memo, url and gcode are what WriteTable leaves unwritten, so the defaults
// describe a sparse record; Read fills in each of the nine values.
struct Rec {
    Rec(std::string c, TDateTime s, TDateTime e, std::string t, std::string m = "", int cat = 0,
        int f = 0, std::string u = "", std::string g = "")
        : channel(std::move(c)),
          start(s),
          end(e),
          title(std::move(t)),
          memo(std::move(m)),
          categorie(cat),
          flag(f),
          url(std::move(u)),
          gcode(std::move(g)) {}
    std::string channel;
    TDateTime start, end;
    std::string title, memo;
    int categorie, flag;
    std::string url, gcode;
};

// Records are placed as fractions of this day: kDay + 0.25 is 06:00 and kDay + 0.5 is noon.
const TDateTime kDay = EncodeDate(2005, 1, 6);

class BuildStageTest : public ::testing::Test {
  protected:
    // The members are already constructed when this body runs, so scope has registered proc before
    // its paths are filled in. Placing the program in host/plugin is what makes the data set files
    // land in host, where the tests look for tvdata0.csv.
    BuildStageTest() {
        root = tmp.path();
        std::filesystem::create_directories(root + "/host/plugin");
        std::filesystem::create_directories(root + "/tmp");
        proc.program = platform::FromPosixPath(root + "/host/plugin/kestrel");
        // The trailing separator matters: AreaFile appends the area code straight to this path.
        proc.temp = platform::FromPosixPath(root + "/tmp/");
    }

    void Ini(const testing::HostConfig& c) { testing::WriteFile(root + "/host/olm.ini", c.text()); }

    // Writes a real file through the table class itself, so a test's input has the layout the
    // build stage reads. Area files and data set files differ in the settings passed in, which is
    // why the caller supplies them.
    void WriteTable(const TableSettings& settings, const std::string& path,
                    const std::vector<Rec>& recs) {
        ProgrammeTable t(settings);
        t.SetPersistentFile(path);
        t.Open();
        for (const Rec& r : recs) {
            t.AppendRecord();
            t.WriteText("TVChannel", r.channel);
            t.WriteDateTime("StartDateTime", r.start);
            // A start is written for each record, but an end of 0 leaves the column empty, which
            // is how a record without a known end reaches the merge.
            if (r.end) t.WriteDateTime("EndDateTime", r.end);
            t.WriteText("Title", r.title);
            if (!r.memo.empty()) t.WriteText("Memo", r.memo);
            t.WriteInteger("Categorie", r.categorie);
            t.WriteInteger("flag", r.flag);
            if (!r.url.empty()) t.WriteText("url", r.url);
            if (!r.gcode.empty()) t.WriteText("GCODE", r.gcode);
            t.PostRecord();
        }
        t.Close();
    }
    void AreaFile(const std::string& code, const std::vector<Rec>& recs) {
        WriteTable(SubTableSettings(), proc.temp + code + ".dat", recs);
    }
    void DataSetFile(int n, const std::vector<Rec>& recs) {
        WriteTable(MasTableSettings(), DataSetFileName(n), recs);
    }
    // Opens the data set's file afresh, so the tests judge what the stage saved and not what it
    // held in memory. Records come back in table order, which the index-based checks rely on.
    std::vector<Rec> Read(int n) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile(DataSetFileName(n));
        t.Open();
        std::vector<Rec> out;
        for (; !t.AtEnd(); t.MoveNext()) {
            out.push_back({t.ReadText("TVChannel"), t.ReadDateTime("StartDateTime"),
                           t.ReadDateTime("EndDateTime"), t.ReadText("Title"), t.ReadText("Memo"),
                           t.ReadInteger("Categorie"), t.ReadInteger("flag"), t.ReadText("url"),
                           t.ReadText("GCODE")});
        }
        t.Close();
        return out;
    }
    // The count is set on the state directly, so it has to agree with the Count that the test
    // wrote to olm.ini. The form lives as long as the test, so a second Run starts with the state
    // that the first one left.
    void Run(int dataSets) {
        form.State().DataSetCount = dataSets;
        BuildDataSets(form.Run());
    }

    // Order matters here: proc is declared before scope, which points to it, and view before form,
    // which is built on it, so each outlives its user.
    testing::TempFolder tmp;
    std::string root;
    testing::FixedProcess proc;
    testing::HostFolderFs fs{""};
    platform::ScopedServices scope{{.process = &proc}};
    testing::RecordingView view;
    TFormDLL form{view};
};

// olm.ini is "..\olm.ini" from the current folder: the host's plugin folder.
class InPluginFolder {
  public:
    explicit InPluginFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // A test's local object is destroyed before the fixture's members, so the process has left the
    // plugin folder by the time tmp goes away.
    ~InPluginFolder() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

// Area 12 belongs to both data sets, so its file has to survive the merge into data set 0;
// removing it there would leave data set 1 empty.
TEST_F(BuildStageTest, DataSetsSharingAnAreaBothGetIt) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "2");
    c.dataSet(0, {12, 10});  // tokyo, chiba
    c.dataSet(1, {12});
    Ini(c);
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    AreaFile("chiba", {{"チバテレビ", kDay + 0.5, kDay + 0.55, "県民ニュース"}});
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    auto ds0 = Read(0);
    auto ds1 = Read(1);
    ASSERT_EQ(ds0.size(), 2u);
    ASSERT_EQ(ds1.size(), 1u);
    EXPECT_EQ(ds1[0].channel, "ＮＨＫ総合");
    EXPECT_EQ(ds1[0].title, "ニュース");
    EXPECT_FALSE(Exists(root + "/tmp/tokyo.dat"));  // area files are removed at the end
    EXPECT_FALSE(Exists(root + "/tmp/chiba.dat"));
    // The last detail text is empty: the stage clears its progress line when it is done.
    EXPECT_EQ(view.details.back(), "");
    // The text counts data sets from 1: chiba is merged into data set 0 alone, yet the line says
    // データセット1.
    EXPECT_NE(std::find(view.details.begin(), view.details.end(), "データセット1: 千葉マージ中..."),
              view.details.end());
}

TEST_F(BuildStageTest, MergeKeepsWhatTheDataSetFileHolds) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "1");
    c.dataSet(0, {12});
    Ini(c);
    // The flags 1, 2 and 4 are nonzero on purpose, so that the zeros read back below can't be
    // mistaken for values that were kept.
    DataSetFile(0, {
                       {"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュ", "", 5, 1},
                       {"ＮＨＫ総合", kDay + 0.5, kDay + 0.6, "長いタイトルのまま", "memo", 3, 2},
                       {"ＴＢＳ", kDay + 0.7, kDay + 0.8, "other channel", "", 0, 4},
                   });
    AreaFile("tokyo", {
                          // same channel and start, longer title, later end, no category
                          {"ＮＨＫ総合", kDay + 0.25, kDay + 0.35, "　ニュース７　", "", 0, 0},
                          // same channel and start, shorter texts, end 0
                          {"ＮＨＫ総合", kDay + 0.5, 0, "短い", "m", 0, 1},
                          // the same start on another channel: a new record
                          {"日本テレビ", kDay + 0.25, kDay + 0.3, "ズーム", "", 2, 8, "u", " g "},
                      });
    InPluginFolder cwd(root + "/host/plugin");
    Run(1);
    auto ds = Read(0);
    // Three records were there and three came in; two of those match on channel and start, so 3 +
    // 1 = 4.
    ASSERT_EQ(ds.size(), 4u);
    EXPECT_EQ(ds[0].title, "ニュース７");  // trimmed, longer
    EXPECT_EQ(ds[0].end, kDay + 0.35);     // later
    EXPECT_EQ(ds[0].categorie, 5);         // 0 does not overwrite
    EXPECT_EQ(ds[0].flag, 0);  // the file's flag column never loads (two "予備" labels)
    EXPECT_EQ(ds[1].title, "長いタイトルのまま");  // a shorter text never replaces
    EXPECT_EQ(ds[1].memo, "memo");
    EXPECT_EQ(ds[1].end, kDay + 0.6);    // an end of 0 keeps the end
    EXPECT_EQ(ds[1].flag, 0);            // the area file's flag does not load either
    EXPECT_EQ(ds[2].channel, "ＴＢＳ");  // untouched
    EXPECT_EQ(ds[2].flag, 0);            // loaded without flag: written empty
    // The new record starts at 0.25, earlier than ds[1] at 0.5, but stands last: the merge appends
    // and does not sort by start.
    EXPECT_EQ(ds[3].channel, "日本テレビ");
    EXPECT_EQ(ds[3].flag, 0);  // appended with flag 0
    EXPECT_EQ(ds[3].categorie, 2);
    EXPECT_EQ(ds[3].gcode, "g");  // GCODE trimmed on append
}

TEST_F(BuildStageTest, ASecondMergeOfTheSameAreaAddsNothing) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "1");
    c.dataSet(0, {12});
    Ini(c);
    std::vector<Rec> area;
    for (int i = 0; i < 30; ++i) {
        // Half-hour programmes on alternating channels: i = 3 runs from 01:30 to 02:00. Most of
        // these starts have no exact binary value, so the second merge finds its matches only if
        // starts read from the two kinds of file compare as equal.
        area.push_back({i % 2 ? "ＮＨＫ総合" : "ＴＢＳ", kDay + i / 48.0, kDay + (i + 1) / 48.0,
                        "番組" + std::to_string(i)});
    }
    InPluginFolder cwd(root + "/host/plugin");
    AreaFile("tokyo", area);
    Run(1);
    // The first run removed the area file. Without writing it again the second run would have
    // nothing to merge, and the count of 30 would prove nothing.
    AreaFile("tokyo", area);
    Run(1);
    EXPECT_EQ(Read(0).size(), 30u);
}

TEST_F(BuildStageTest, NoDataSetsStillRemovesTheAreaFiles) {
    Ini({});
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    // An area file without records has to be removed as well.
    AreaFile("nawa", {});
    InPluginFolder cwd(root + "/host/plugin");
    Run(0);
    EXPECT_FALSE(Exists(root + "/tmp/tokyo.dat"));
    EXPECT_FALSE(Exists(root + "/tmp/nawa.dat"));
    EXPECT_FALSE(Exists(root + "/host/tvdata0.csv"));
}

TEST_F(BuildStageTest, SkipLeftByTheParseStageMergesNothingButWritesEveryFile) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "2");
    c.dataSet(0, {12});
    c.dataSet(1, {12});
    Ini(c);
    DataSetFile(0, {{"ＴＢＳ", kDay + 0.7, kDay + 0.8, "kept"}});
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    // Set before the stage starts, as a skip during parsing would leave it. Tokyo's record must
    // then reach neither data set, while the record already in data set 0 stays.
    form.State().SkipFlag = true;
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    ASSERT_EQ(Read(0).size(), 1u);
    // The file is checked on disk first, since an empty result from Read would not by itself show
    // that it was written.
    EXPECT_TRUE(Exists(root + "/host/tvdata1.csv"));
    EXPECT_TRUE(Read(1).empty());
    EXPECT_FALSE(Exists(root + "/tmp/tokyo.dat"));
}

// Both area files are still present while data set 1 is merged, so a flag for area 39 left over
// from data set 0 would bring fukuoka's record in and give two records instead of one.
TEST_F(BuildStageTest, AreaFlagsOfOneDataSetDoNotLeakIntoTheNext) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "2");
    c.dataSet(0, {12, 39});  // tokyo, fukuoka
    c.dataSet(1, {12}, 13);  // count 13: keys 13 and above are not read for data set 1
    Ini(c);
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    AreaFile("fukuoka", {{"ＫＢＣ", kDay + 0.25, kDay + 0.3, "福岡の番組"}});
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    EXPECT_EQ(Read(0).size(), 2u);
    ASSERT_EQ(Read(1).size(), 1u);
    EXPECT_EQ(Read(1)[0].channel, "ＮＨＫ総合");
}

}  // namespace
}  // namespace kestrel
