// The build stage on real files: area files in a temporary folder merged into data set files
// beside the host.
#include "merge/build_data_sets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/form_dll.h"
#include "base/gzip.h"
#include "download/stage_fixture.h"
#include "merge/merge_record.h"
#include "merge/xmltv_document.h"
#include "platform/posix/posix_path.h"
#include "run/host_files.h"
#include "support/fakes.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

using testing::Exists;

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

const TDateTime kDay = EncodeDate(2005, 1, 6);

class BuildStageTest : public ::testing::Test {
  protected:
    BuildStageTest() {
        root = tmp.path();
        std::filesystem::create_directories(root + "/host/plugin");
        std::filesystem::create_directories(root + "/tmp");
        proc.program = platform::FromPosixPath(root + "/host/plugin/kestrel");
        proc.temp = platform::FromPosixPath(root + "/tmp/");
        form.State().WindowStart = EncodeDate(2005, 1, 1);  // the Saturday before kDay
    }

    void Ini(const testing::HostConfig& c) { testing::WriteFile(root + "/host/olm.ini", c.text()); }
    // One data set of Tokyo alone.
    static testing::HostConfig TokyoAlone() {
        testing::HostConfig c;
        c.set("TSetup.DataList_Items", "Count", "1");
        c.dataSet(0, {12});
        return c;
    }

    void WriteTable(const TableSettings& settings, const std::string& path,
                    const std::vector<Rec>& recs) {
        ProgrammeTable t(settings);
        t.SetPersistentFile(path);
        t.Open();
        for (const Rec& r : recs) {
            t.AppendRecord();
            t.WriteText("TVChannel", r.channel);
            t.WriteDateTime("StartDateTime", r.start);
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
    void Run(int dataSets) {
        form.State().DataSetCount = dataSets;
        BuildDataSets(form.Run());
    }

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
    ~InPluginFolder() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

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
    EXPECT_EQ(view.details.back(), "");
    EXPECT_NE(std::find(view.details.begin(), view.details.end(), "データセット1: 千葉マージ中..."),
              view.details.end());
}

TEST_F(BuildStageTest, MergeKeepsWhatTheDataSetFileHolds) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "1");
    c.dataSet(0, {12});
    Ini(c);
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
        area.push_back({i % 2 ? "ＮＨＫ総合" : "ＴＢＳ", kDay + i / 48.0, kDay + (i + 1) / 48.0,
                        "番組" + std::to_string(i)});
    }
    InPluginFolder cwd(root + "/host/plugin");
    AreaFile("tokyo", area);
    Run(1);
    AreaFile("tokyo", area);
    Run(1);
    EXPECT_EQ(Read(0).size(), 30u);
}

TEST_F(BuildStageTest, NoDataSetsStillRemovesTheAreaFiles) {
    Ini({});
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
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
    form.State().SkipFlag = true;
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    ASSERT_EQ(Read(0).size(), 1u);
    EXPECT_TRUE(Exists(root + "/host/tvdata1.csv"));
    EXPECT_TRUE(Read(1).empty());
    EXPECT_FALSE(Exists(root + "/tmp/tokyo.dat"));
}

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

size_t Count(const std::string& doc, const std::string& what) {
    size_t n = 0;
    for (size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
    return n;
}

// A data set file grown over years, with one line another regional clock wrote (午後 5:00): the
// line goes to tvdata0.bad as it was, everything else is merged and kept, and the log says so
// once. A second broken line in a later run is added after the first.
class BadLineStageTest : public BuildStageTest {
  protected:
    void SetUp() override {
        Ini(TokyoAlone());
        std::vector<Rec> recs;
        for (int i = 0; i < 1000; ++i) {
            recs.push_back({i % 2 ? "ＮＨＫ総合" : "ＴＢＳ", kDay - 400 + i / 48.0,
                            kDay - 400 + (i + 1) / 48.0, "番組" + std::to_string(i)});
        }
        DataSetFile(0, recs);
        AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
        form.LogFile1().SetLogFileName(platform::FromPosixPath(root + "/host/olm.log"));
        form.LogFile1().SetActive(true);
    }
    // The file with `line` put in after its 500th record line.
    void Break(const std::string& line) {
        std::string file = testing::ReadFile(root + "/host/tvdata0.csv");
        size_t at = 0;
        for (int i = 0; i < 501; ++i) at = file.find("\r\n", at) + 2;
        file.insert(at, line + "\r\n");
        testing::WriteFile(root + "/host/tvdata0.csv", file);
    }
    void RunLogged() {
        InPluginFolder cwd(root + "/host/plugin");
        Run(1);
    }
};

TEST_F(BadLineStageTest, AnUnreadableLineGoesToTheBadFileAndTheRestIsMerged) {
    const std::vector<Rec> before = Read(0);
    const std::string broken =
        "\"2005/01/06 \x8c\xdf\x8c\xe3 5:00:00\",\"ＮＨＫ総合\",,\"壊れた行\",,\"3\",";
    Break(broken);
    RunLogged();
    const std::vector<Rec> after = Read(0);
    ASSERT_EQ(after.size(), before.size() + 1);  // every record kept, this run's one added
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].title, before[i].title);
    EXPECT_EQ(after.back().title, "ニュース");
    EXPECT_EQ(testing::ReadFile(root + "/host/tvdata0.bad"), broken + "\r\n");
    const std::string log = testing::ReadFile(root + "/host/olm.log");
    EXPECT_NE(log.find("tvdata0.csv の読めない 1 行を tvdata0.bad に移しました (C.ERROR)"),
              std::string::npos)
        << log;

    // The next broken line joins the first; a run without one says nothing.
    Break("\"99/99/2005\",\"ＴＢＳ\",");
    RunLogged();
    EXPECT_EQ(testing::ReadFile(root + "/host/tvdata0.bad"),
              broken + "\r\n\"99/99/2005\",\"ＴＢＳ\",\r\n");
    RunLogged();
    form.LogFile1().SetActive(false);
    EXPECT_EQ(Count(testing::ReadFile(root + "/host/olm.log"), "行を tvdata0.bad に移しました"),
              2u);
}

// Lines that cannot be kept apart keep their file: it is not written without them.
TEST_F(BadLineStageTest, ABadFileThatCannotBeWrittenLeavesTheDataSetFileAsItWas) {
    Break("\"99/99/2005\",\"ＴＢＳ\",");
    std::filesystem::create_directories(root + "/host/tvdata0.bad/in the way");
    const std::string file = testing::ReadFile(root + "/host/tvdata0.csv");
    RunLogged();
    form.LogFile1().SetActive(false);
    EXPECT_EQ(testing::ReadFile(root + "/host/tvdata0.csv"), file);
    EXPECT_FALSE(Exists(root + "/host/tvdata0.bad.$$$"));
    EXPECT_NE(testing::ReadFile(root + "/host/olm.log").find("tvdata0.bad"), std::string::npos);
}

// Run 1 left these; run 2's pages moved the 6:00 programme to 6:05, dropped the 6:30 one and
// retitled the 7:00 one, which the host had marked.
class StaleStageTest : public BuildStageTest {
  protected:
    void SetUp() override {
        testing::HostConfig c = TokyoAlone();
        c.set("Kestrel", "Xmltv", "True");
        if (!dropStale.empty()) c.set("Kestrel", "DropStale", dropStale);
        Ini(c);
        DataSetFile(0, {
                           {"ＮＨＫ総合", H(6), H(6.5), "朝のニュース", "", 0},
                           {"ＮＨＫ総合", H(6.5), H(7), "体操", "", 0},
                           {"ＮＨＫ総合", H(7), H(8), "連続ドラマ", "", 4},
                           {"ＮＨＫ総合", H(9), H(10), "映画", "", 0},  // not re-read
                           {"ＴＢＳ", H(6.5), H(7), "別の局", "", 0},
                       });
        AreaFile("tokyo", {
                              {"ＮＨＫ総合", H(6) + 5 / 1440.0, H(7), "朝のニュース"},
                              {"ＮＨＫ総合", H(7) + 5 / 1440.0, H(8), "特別番組"},
                          });
        form.State().Covered.Add(12, "ＮＨＫ総合", {H(6), H(8)});
        form.LogFile1().SetLogFileName(platform::FromPosixPath(root + "/host/olm.log"));
        form.LogFile1().SetActive(true);
    }
    static TDateTime H(double hour) { return kDay + hour / 24; }
    void RunLogged() {
        InPluginFolder cwd(root + "/host/plugin");
        Run(1);
        form.LogFile1().SetActive(false);
    }
    std::vector<std::string> Starts() {
        std::vector<std::string> out;
        for (const Rec& r : Read(0)) {
            out.push_back(r.channel + " " + FormatIsoDateTime(r.start).substr(11, 5) + " " +
                          r.title + " " + std::to_string(r.categorie));
        }
        return out;
    }
    std::string dropStale;
};

TEST_F(StaleStageTest, RecordsThePagesNoLongerListLeaveTheFileAndTheDocument) {
    RunLogged();
    EXPECT_EQ(Starts(), (std::vector<std::string>{
                            "ＮＨＫ総合 07:00 連続ドラマ 4",  // marked, retitled: stays
                            "ＮＨＫ総合 09:00 映画 0",
                            "ＴＢＳ 06:30 別の局 0",
                            "ＮＨＫ総合 06:05 朝のニュース 0",
                            "ＮＨＫ総合 07:05 特別番組 0",
                        }));
    const std::string log = testing::ReadFile(root + "/host/olm.log");
    EXPECT_NE(log.find("データセット1: 古い番組 2件を削除、予約のある 0件を移動、1件を保持\r\n"),
              std::string::npos)
        << log;
    const std::string xml = testing::ReadFile(root + "/host/tvdata0.xml");
    EXPECT_EQ(Count(xml, "<programme "), 5u);
    EXPECT_EQ(xml.find("20050106060000"), std::string::npos);
}

class KeepStaleStageTest : public StaleStageTest {
  protected:
    KeepStaleStageTest() { dropStale = "False"; }
};

// Without the removal the file grows as it always did: byte for byte what a run that re-read
// nothing writes.
TEST_F(KeepStaleStageTest, DropStaleFalseKeepsEveryRecord) {
    RunLogged();
    EXPECT_EQ(Read(0).size(), 7u);
    const std::string kept = testing::ReadFile(DataSetFileName(0));
    EXPECT_EQ(testing::ReadFile(root + "/host/olm.log").find("古い番組"), std::string::npos);

    SetUp();
    Ini(TokyoAlone());
    form.State().Covered.clear();
    RunLogged();
    EXPECT_EQ(testing::ReadFile(DataSetFileName(0)), kept);
}

// A merge cut short has not seen every programme of this run: it judges nothing.
TEST_F(StaleStageTest, AnInterruptedMergeRemovesNothing) {
    form.State().SkipFlag = true;
    RunLogged();
    EXPECT_EQ(Read(0).size(), 5u);
}

// The XMLTV document beside each data set file holds the data set file after the merge, from
// the window's start on, so a channel whose area brought nothing this run keeps its programmes.
// Channel ids carry their area: a programme goes under each area whose file listed it.
TEST_F(BuildStageTest, XmltvDocumentHoldsTheDataSetFromTheWindowStartOn) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "2");
    c.dataSet(0, {12, 10});  // tokyo, chiba
    c.dataSet(1, {10});
    c.set("Kestrel", "Xmltv", "True");
    Ini(c);
    DataSetFile(0, {{"ＮＨＫ総合", kDay - 6, kDay - 5.9, "先週の番組"},
                    {"ＴＶＫ", kDay + 0.4, kDay + 0.45, "前の回の番組"}});
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"},
                       {"ＮＨＫ総合", kDay + 0.3, 0, "終わりなし"}});
    AreaFile("chiba", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "千葉のニュース"}});
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    EXPECT_EQ(Read(0).size(), 4u);  // the data set file keeps last week's programme
    const std::string xml0 = testing::ReadFile(root + "/host/tvdata0.xml");
    const std::string xml1 = testing::ReadFile(root + "/host/tvdata1.xml");
    EXPECT_EQ(Count(xml0, "<programme "), 4u) << xml0;
    EXPECT_EQ(Count(xml0, "<channel "), 3u);  // ＮＨＫ総合 of each area, ＴＶＫ from the file
    EXPECT_EQ(xml0.find("20041231"), std::string::npos);
    // The programme both areas listed is one record, under each area's channel.
    for (const char* area : {"chiba", "tokyo"}) {
        EXPECT_NE(xml0.find("<programme start=\"20050106060000 +0900\" stop=\"20050106071200 "
                            "+0900\" channel=\"" +
                            XmltvChannelId(area, "ＮＨＫ総合") + "\">"),
                  std::string::npos)
            << area;
    }
    EXPECT_EQ(Count(xml0, "channel=\"" + XmltvChannelId("chiba", "ＮＨＫ総合") + "\""), 1u);
    // Known neither from this run nor from a document before: the data set's first area.
    EXPECT_NE(xml0.find("channel=\"" + XmltvChannelId("chiba", "ＴＶＫ") + "\""),
              std::string::npos);
    EXPECT_EQ(Count(xml1, "<programme "), 1u);
    EXPECT_NE(xml1.find("\xe5\x8d\x83\xe8\x91\x89"), std::string::npos);  // 千葉, UTF-8
    EXPECT_FALSE(Exists(root + "/host/tvdata0.xml.$$$"));
}

// A programme this run did not list (its area failed) stays under the area the document before
// had it in, and another of its channel under the area that document gave the channel.
TEST_F(BuildStageTest, XmltvProgrammesKeepTheAreasOfTheDocumentBefore) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "1");
    c.dataSet(0, {12, 10});
    c.set("Kestrel", "Xmltv", "True");
    Ini(c);
    DataSetFile(0, {{"ＴＶＫ", kDay + 0.4, kDay + 0.45, "前の回の番組"},
                    {"ＴＶＫ", kDay + 0.5, kDay + 0.55, "その次の番組"},
                    {"ＮＨＫ総合", kDay + 0.4, kDay + 0.45, "前の回のニュース"}});
    const std::string tvkTokyo = XmltvChannelId("tokyo", "ＴＶＫ");
    const std::string nhkTokyo = XmltvChannelId("tokyo", "ＮＨＫ総合");
    testing::WriteFile(root + "/host/tvdata0.xml",
                       "<tv>\n  <channel id=\"" + tvkTokyo + "\">\n  </channel>\n" +
                           "  <programme start=\"" + XmltvTime(kDay + 0.4) + "\" channel=\"" +
                           nhkTokyo + "\">\n  </programme>\n</tv>\n");
    AreaFile("chiba", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    InPluginFolder cwd(root + "/host/plugin");
    Run(1);
    const std::string xml = testing::ReadFile(root + "/host/tvdata0.xml");
    EXPECT_EQ(Count(xml, "channel=\"" + tvkTokyo + "\""), 2u) << xml;
    EXPECT_NE(xml.find("<programme start=\"" + XmltvTime(kDay + 0.4) + "\" stop=\"" +
                       XmltvTime(kDay + 0.45) + "\" channel=\"" + nhkTokyo + "\">"),
              std::string::npos);
    EXPECT_EQ(Count(xml, "channel=\"" + XmltvChannelId("chiba", "ＮＨＫ総合") + "\""), 1u);
    EXPECT_EQ(Count(xml, "<channel "), 3u);
}

// "Gzip" writes the same document compressed, beside the data set file as tvdata<n>.xml.gz; the
// document names the site as its source and the channel numbers the pages showed.
TEST_F(BuildStageTest, XmltvDocumentIsCompressedWhenAskedAndNamesSourceAndNumbers) {
    for (const char* setting : {"True", "Gzip"}) {
        SCOPED_TRACE(setting);
        const bool gzip = std::string(setting) == "Gzip";
        testing::HostConfig c;
        c.set("TSetup.DataList_Items", "Count", "1");
        c.dataSet(0, {12});
        c.set("Kestrel", "Xmltv", setting);
        c.set("Kestrel", "ListingBaseUrl", "http://listings.example/");
        Ini(c);
        form.State().ChannelNumbers[12]["ＮＨＫ総合"] = "1";
        AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
        InPluginFolder cwd(root + "/host/plugin");
        Run(1);
        const std::string file = root + "/host/tvdata0.xml" + (gzip ? ".gz" : "");
        std::string xml = testing::ReadFile(file);
        if (gzip) {
            std::string plain;
            ASSERT_TRUE(GzipDecompress(xml, plain));
            xml = plain;
            EXPECT_TRUE(Exists(root + "/host/tvdata0.xml"));  // the plain one of the run before
        }
        EXPECT_NE(xml.find("<tv source-info-url=\"http://listings.example/\" "
                           "generator-info-name=\"Kestrel/"),
                  std::string::npos)
            << xml;
        EXPECT_NE(xml.find("<display-name>1</display-name>"), std::string::npos);
        EXPECT_EQ(Count(xml, "<programme "), 1u);
        EXPECT_FALSE(Exists(file + ".$$$"));
    }
}

TEST_F(BuildStageTest, NoXmltvDocumentUnlessAskedExactly) {
    for (const char* setting : {"", "true", "False"}) {
        testing::HostConfig c;
        c.set("TSetup.DataList_Items", "Count", "1");
        c.dataSet(0, {12});
        if (*setting) c.set("Kestrel", "Xmltv", setting);
        Ini(c);
        AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
        InPluginFolder cwd(root + "/host/plugin");
        Run(1);
        EXPECT_TRUE(Exists(root + "/host/tvdata0.csv"));
        EXPECT_FALSE(Exists(root + "/host/tvdata0.xml")) << setting;
    }
}

// A document that cannot be put in place is an error line in the log; the data set file is
// written all the same, and the next data set gets its document.
TEST_F(BuildStageTest, AnXmltvDocumentThatCannotBeWrittenIsLoggedAndHarmsNothing) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "2");
    c.dataSet(0, {12});
    c.dataSet(1, {12});
    c.set("Kestrel", "Xmltv", "True");
    Ini(c);
    std::filesystem::create_directories(root + "/host/tvdata0.xml/in the way");
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    form.LogFile1().SetLogFileName(platform::FromPosixPath(root + "/host/olm.log"));
    form.LogFile1().SetActive(true);
    InPluginFolder cwd(root + "/host/plugin");
    Run(2);
    form.LogFile1().SetActive(false);
    ASSERT_EQ(Read(0).size(), 1u);
    EXPECT_TRUE(Exists(root + "/host/tvdata1.xml"));
    EXPECT_FALSE(Exists(root + "/host/tvdata0.xml.$$$"));
    const std::string log = testing::ReadFile(root + "/host/olm.log");
    EXPECT_NE(log.find("tvdata0.xml を置き換えられません (C.ERROR)"), std::string::npos) << log;
}

// A merge that Skip cuts short writes no document: the one of an earlier run stays.
TEST_F(BuildStageTest, AnInterruptedMergeLeavesTheEarlierXmltvDocument) {
    testing::HostConfig c;
    c.set("TSetup.DataList_Items", "Count", "1");
    c.dataSet(0, {12});
    c.set("Kestrel", "Xmltv", "True");
    Ini(c);
    testing::WriteFile(root + "/host/tvdata0.xml", "earlier");
    AreaFile("tokyo", {{"ＮＨＫ総合", kDay + 0.25, kDay + 0.3, "ニュース"}});
    form.State().SkipFlag = true;
    InPluginFolder cwd(root + "/host/plugin");
    Run(1);
    EXPECT_EQ(testing::ReadFile(root + "/host/tvdata0.xml"), "earlier");
}

}  // namespace
}  // namespace kestrel
