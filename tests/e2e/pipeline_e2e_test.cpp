// The whole job, natively: the console kestrel run as the host runs it, against the local listing
// site, compared with the site's ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/area_table.h"
#include "base/csv_line.h"
#include "child_processes.h"
#include "run/run_state.h"
#include "support/native_host.h"
#include "table/programme_table.h"
#include "table/table_settings.h"
#include "xmltv_tools.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

std::string FormatMinutes(TDateTime v) {
    DateParts d = DecodeDate(v);
    TimeParts t = DecodeTime(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour,
                  t.minute);
    return buf;
}

struct TruthProgramme {
    std::string end, title;
    int count = 0;
};
// channel + "|" + start -> the programme
using Listing = std::map<std::string, TruthProgramme>;

class PipelineE2eTest : public testing::NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        // The truth of the two areas the tests hold their data sets to, not of all 47.
        ASSERT_TRUE(site.start(
            root.string(), "",
            {"--truth", (root / "truth.csv").string(), "--truth-areas", "tokyo,kanagawa"}));
    }
    void TearDown() override {
        site.stop();
        NativeHostTest::TearDown();
    }

    // olm.ini with the given data sets (area indexes each).
    void Ini(const std::vector<std::vector<int>>& dataSets) {
        std::string ini = "[TSetup]\r\nDataDir_Text=" + (root / "host").string() +
                          "\r\nTimeOut_Text=20\r\n[TSetup.DataList_Items]\r\nCount=" +
                          std::to_string(dataSets.size()) + "\r\n";
        for (size_t n = 0; n < dataSets.size(); ++n) {
            ini += "[DataSet " + std::to_string(n) + "]\r\ncount=47\r\n";
            for (int a : dataSets[n]) ini += "Area " + std::to_string(a) + "=True\r\n";
        }
        ini += "[Kestrel]\r\nListingBaseUrl=" + site.base + "\r\nHandOverWaitMs=2\r\n";
        WriteIni(ini);
    }

    int Run(const std::string& presses = "") { return RunKestrel("", presses); }

    // f(fields) for each line after the label line of one of the site's CSV files.
    template <typename F>
    void ForEachSiteLine(const std::string& name, F&& f) {
        std::ifstream in(root / name, std::ios::binary);
        std::string line;
        std::getline(in, line);  // labels
        std::vector<std::string> fields;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SplitCsvLine(line, fields);
            f(fields);
        }
    }

    Listing Truth(const std::set<std::string>& areas) {
        Listing out;
        ForEachSiteLine("truth.csv", [&](const std::vector<std::string>& f) {
            if (f.size() < 5 || !areas.count(f[0])) return;
            TruthProgramme& p = out[f[1] + "|" + f[2]];
            p.end = f[3];
            p.title = f[4];
            ++p.count;
        });
        return out;
    }

    Listing DataSet(int n) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile((root / "host" / ("tvdata" + std::to_string(n) + ".csv")).string());
        t.Open();
        Listing out;
        for (; !t.AtEnd(); t.MoveNext()) {
            TruthProgramme& p =
                out[t.ReadText("TVChannel") + "|" + FormatMinutes(t.ReadDateTime("StartDateTime"))];
            p.end = FormatMinutes(t.ReadDateTime("EndDateTime"));
            p.title = t.ReadText("Title");
            ++p.count;
        }
        t.Close();
        return out;
    }

    // Every programme of the truth is in the data set once, with its end and title.
    void ExpectHolds(const Listing& dataSet, const Listing& truth) {
        ASSERT_FALSE(truth.empty());
        int missing = 0;
        for (const auto& [key, want] : truth) {
            auto it = dataSet.find(key);
            if (it == dataSet.end()) {
                if (++missing < 5) ADD_FAILURE() << "missing " << key;
                continue;
            }
            EXPECT_EQ(it->second.count, 1) << key;
            // The same channel and start in two areas is one programme of the data set.
            if (want.count > 1) continue;
            EXPECT_EQ(it->second.end, want.end) << key;
            EXPECT_EQ(it->second.title, want.title) << key;
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(dataSet.size(), truth.size());
    }

    ListingSiteProcess site;
};

TEST_F(PipelineE2eTest, OneRunHoldsTheWholeListingAndASecondRunAddsNothing) {
    Ini({{12}});  // tokyo
    ASSERT_EQ(Run(), 0);
    const Listing truth = Truth({"tokyo"});
    Listing first = DataSet(0);
    ExpectHolds(first, truth);
    ASSERT_EQ(Run(), 0);
    Listing second = DataSet(0);
    ExpectHolds(second, truth);
    EXPECT_TRUE(fs::is_empty(root / "tmp") ||
                !fs::exists(root / "tmp" / "tokyo.dat"));  // area files are removed
}

TEST_F(PipelineE2eTest, TwoDataSetsSharingAnAreaBothGetIt) {
    Ini({{12, 13}, {13}});  // tokyo and kanagawa; kanagawa
    ASSERT_EQ(Run(), 0);
    ExpectHolds(DataSet(0), Truth({"tokyo", "kanagawa"}));
    ExpectHolds(DataSet(1), Truth({"kanagawa"}));
}

// The cache's pages, or with `everyFile` every file (what a page's fetch noted beside it too).
int CachedPages(const fs::path& cache, bool everyFile = false) {
    int n = 0;
    if (!fs::exists(cache)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(cache)) {
        const std::string name = e.path().filename().string();
        n += e.is_regular_file() && (everyFile || name.ends_with("tb.htm"));
    }
    return n;
}

TEST_F(PipelineE2eTest, AStoppedRunDeletesThePagesItFetchedAndWritesNoDataSet) {
    Ini({{12}});
    // Stopped when the download reaches the window's third day ("MM月DD日" in the detail line).
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const TDateTime today = EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const std::string mmdd = FormatMmdd(today - DayOfWeek(today) + 2);
    const std::string trigger = reinterpret_cast<const char*>(u8"stop@detail:") +
                                mmdd.substr(0, 2) + reinterpret_cast<const char*>(u8"月") +
                                mmdd.substr(2) + reinterpret_cast<const char*>(u8"日");
    ASSERT_EQ(Run(trigger), 0);
    // Days one and two are 18 pages, all handed over before the third day shows; a worker takes
    // a page only once its last one was answered, so Stop can catch at most one page a worker
    // before it was asked.
    const std::string requests = site.requests();
    EXPECT_GE(std::count(requests.begin(), requests.end(), '\n'), 18 - kWorkerCount);
    EXPECT_EQ(CachedPages(root / "host" / "Cache", true), 0);
    EXPECT_FALSE(fs::exists(root / "host" / "tvdata0.csv"));
    const std::string log = Log();
    EXPECT_NE(log.find("停止ボタン押下\r\n"), std::string::npos);
}

TEST_F(PipelineE2eTest, SkipInTheParseStageMakesTheBuildStageMergeNothing) {
    Ini({{12}});
    ASSERT_EQ(Run(reinterpret_cast<const char*>(u8"skip@status:番組表を解析中")), 0);
    EXPECT_EQ(CachedPages(root / "host" / "Cache"), 261);  // not stopped: the pages stay
    ASSERT_TRUE(fs::exists(root / "host" / "tvdata0.csv"));
    EXPECT_TRUE(DataSet(0).empty());
    const std::string log = Log();
    EXPECT_NE(log.find("スキップボタン押下\r\n"), std::string::npos);
}

// One record of a data set file, every value but flag (which loading never keeps).
struct Held {
    std::string channel, start, end, title, memo, url;
    int categorie = 0;
    bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << h.channel << " " << h.start << "-" << h.end << " " << h.title << " c"
               << h.categorie;
}

// What a second site's schedule changed: "area,kind,channel,old_start,new_start,title,new_title".
struct Change {
    std::string kind, channel, oldStart, newStart, title;
};

class RescheduleE2eTest : public PipelineE2eTest {
  protected:
    // channel + "|" + start -> the record, over every record of the data set file.
    std::map<std::string, Held> Records(int n) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile((root / "host" / ("tvdata" + std::to_string(n) + ".csv")).string());
        t.Open();
        std::map<std::string, Held> out;
        for (; !t.AtEnd(); t.MoveNext()) {
            Held h{t.ReadText("TVChannel"),
                   FormatMinutes(t.ReadDateTime("StartDateTime")),
                   FormatMinutes(t.ReadDateTime("EndDateTime")),
                   t.ReadText("Title"),
                   t.ReadText("Memo"),
                   t.ReadText("url"),
                   t.ReadInteger("Categorie")};
            EXPECT_TRUE(out.emplace(h.channel + "|" + h.start, h).second) << h;
        }
        t.Close();
        return out;
    }
    // Sets Categorie (the host's mark) of the record of that channel and start.
    void Mark(const std::string& channel, const std::string& start, int categorie) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile((root / "host" / "tvdata0.csv").string());
        t.Open();
        bool found = false;
        for (; !t.AtEnd(); t.MoveNext()) {
            if (t.ReadText("TVChannel") == channel &&
                FormatMinutes(t.ReadDateTime("StartDateTime")) == start) {
                t.EditRecord();
                t.WriteInteger("Categorie", categorie);
                t.PostRecord();
                found = true;
                break;
            }
        }
        t.Close();
        ASSERT_TRUE(found) << channel << " " << start;
    }
    void AddRecord(const Held& h) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile((root / "host" / "tvdata0.csv").string());
        t.Open();
        t.AppendRecord();
        t.WriteText("TVChannel", h.channel);
        t.WriteDateTime("StartDateTime", Parse(h.start));
        t.WriteDateTime("EndDateTime", Parse(h.end));
        t.WriteText("Title", h.title);
        t.WriteInteger("Categorie", h.categorie);
        t.PostRecord();
        t.Close();
    }
    static TDateTime Parse(const std::string& m) {  // "yyyy-mm-dd hh:nn"
        return EncodeDate(std::stoi(m.substr(0, 4)), std::stoi(m.substr(5, 2)),
                          std::stoi(m.substr(8, 2))) +
               EncodeTime(std::stoi(m.substr(11, 2)), std::stoi(m.substr(14, 2)));
    }
    std::vector<Change> Changes() {
        std::vector<Change> out;
        ForEachSiteLine("changes.csv", [&](const std::vector<std::string>& f) {
            if (f.size() >= 6 && f[0] == "tokyo") out.push_back({f[1], f[2], f[3], f[4], f[5]});
        });
        return out;
    }
    void IniWith(const std::string& kestrel) {
        Ini({{12}});
        std::ofstream(host() / "olm.ini", std::ios::binary | std::ios::app) << kestrel;
    }
};

// The second run meets a site that moved, dropped and retitled programmes of two days, serves
// one day without one channel's column and refuses the second day's pages from 13:00 on (which
// ends the area's window there). What the run re-read matches the site; nothing else changes.
TEST_F(RescheduleE2eTest, ASecondRunAfterARescheduleHoldsTheSitesGuideAndKeepsTheRest) {
    IniWith("Xmltv=True\r\n");
    ASSERT_EQ(Run(), 0) << output;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const TDateTime today = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const TDateTime w = today - DayOfWeek(today);
    const TDateTime d1 = w + 2, d2 = w + 3;
    const std::string day1 = FormatMinutes(d1).substr(0, 10),
                      day2 = FormatMinutes(d2).substr(0, 10);
    const std::string next1 = FormatMinutes(d1 + 1).substr(0, 10);

    site.stop();
    std::string rules = "tokyo/table/" + FormatMmdd(d1) + "*tb.htm nocolumn 1\n";
    // Every page from the second day's 13:00 on is refused, so what the run fetches does not
    // hang on how far the hand-over got before the first refusal came back.
    for (const char* slot : {"13", "16", "19", "21", "23"}) {
        rules += "tokyo/table/" + FormatMmdd(d2) + slot + "tb.htm 404\n";
    }
    for (TDateTime d = d2 + 1; d <= w + 28; d += 1) {
        rules += "tokyo/table/" + FormatMmdd(d) + "*tb.htm 404\n";
    }
    std::ofstream(root / "rules.txt") << rules;
    ASSERT_TRUE(site.start(root.string(), (root / "rules.txt").string(),
                           {"--truth", (root / "truth.csv").string(), "--truth-areas", "tokyo",
                            "--reschedule", "tokyo:" + FormatMmdd(d1) + "," + FormatMmdd(d2),
                            "--changes", (root / "changes.csv").string()}));
    IniWith("Xmltv=True\r\n");  // the second site's address

    const std::vector<std::string> channels = [&] {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const auto& [key, p] : Truth({"tokyo"})) {
            const std::string c = key.substr(0, key.find('|'));
            if (seen.insert(c).second) names.push_back(c);
        }
        return names;
    }();
    const std::string nhk = "ＮＨＫ総合", left = "ＮＨＫ教育";  // the site's channels 0 and 1
    ASSERT_TRUE(std::count(channels.begin(), channels.end(), left));

    // The host marks a moved, a dropped and the retitled programme of the first day, on
    // channels every page of it shows.
    const std::vector<Change> changes = Changes();
    const auto firstDay = [&](const Change& c) {
        return c.channel != left && c.oldStart >= day1 + " 05:00" && c.oldStart < day1 + " 23:00";
    };
    const Change *moved = nullptr, *dropped = nullptr, *retitled = nullptr;
    for (const Change& c : changes) {
        if (!firstDay(c)) continue;
        if (c.kind == "moved" && !moved) moved = &c;
        if (c.kind == "dropped" && !dropped) dropped = &c;
        if (c.kind == "retitled" && !retitled) retitled = &c;
    }
    ASSERT_TRUE(moved && dropped && retitled) << "the site changed too little on " << day1;
    Mark(moved->channel, moved->oldStart, 7);
    Mark(dropped->channel, dropped->oldStart, 7);
    Mark(retitled->channel, retitled->oldStart, 7);
    // A record from before the window, which nothing may touch.
    const Held old{
        nhk, FormatMinutes(w - 3 + 0.5), FormatMinutes(w - 3 + 0.55), "先週の番組", "", "", 3};
    AddRecord(old);
    const std::map<std::string, Held> before = Records(0);

    ASSERT_EQ(Run(), 0) << output;
    const std::map<std::string, Held> after = Records(0);
    const Listing truth = Truth({"tokyo"});  // the second site's

    // The marks followed the moved programme; the dropped and the retitled ones kept theirs.
    const std::string movedFrom = moved->channel + "|" + moved->oldStart;
    const std::string movedTo = moved->channel + "|" + moved->newStart;
    const std::string droppedAt = dropped->channel + "|" + dropped->oldStart;
    const std::string retitledAt = retitled->channel + "|" + retitled->oldStart;
    EXPECT_EQ(after.count(movedFrom), 0u);
    ASSERT_EQ(after.count(movedTo), 1u);
    EXPECT_EQ(after.at(movedTo).categorie, 7);
    ASSERT_EQ(after.count(droppedAt), 1u);
    EXPECT_EQ(after.at(droppedAt), before.at(droppedAt));
    ASSERT_EQ(after.count(retitledAt), 1u);
    EXPECT_EQ(after.at(retitledAt).categorie, 7);
    // Unmarked moved and dropped programmes of the re-read time left no record behind.
    size_t gone = 0;
    for (const Change& c : changes) {
        if (!firstDay(c) || &c == moved || &c == dropped || c.kind == "retitled") continue;
        EXPECT_EQ(after.count(c.channel + "|" + c.oldStart), 0u) << c.kind << " " << c.oldStart;
        ++gone;
    }
    EXPECT_GT(gone, 0u);

    // Time the run did not re-read: the refused pages' and the days after (the area's window
    // ended with them), the day without the channel's column, the days before the window.
    const auto reRead = [&](const Held& h) {
        if (h.start < FormatMinutes(w)) return false;
        if (h.start >= day2 + " 15:00") return false;
        if (h.channel == left && h.start >= day1 + " 05:00" && h.start < day1 + " 23:00")
            return false;
        return true;
    };
    size_t untouched = 0, staleKept = 0;
    for (const auto& [key, h] : before) {
        if (reRead(h)) continue;
        // Records of time this run did not read are as they were, stale ones too.
        auto it = after.find(key);
        if (it == after.end() || !(it->second == h)) {
            if (++untouched < 5) ADD_FAILURE() << "changed: " << h;
            continue;
        }
        if (!truth.count(key) && h.start >= FormatMinutes(w)) ++staleKept;
    }
    EXPECT_GT(staleKept, 1u) << "the test should hold stale records in time it did not re-read";
    EXPECT_EQ(after.count(old.channel + "|" + old.start), 1u);

    // Every programme the second site shows in re-read time is there, and no two records of a
    // channel there overlap (but the kept, marked record of the dropped programme).
    size_t missing = 0;
    for (const auto& [key, p] : truth) {
        Held h;
        h.channel = key.substr(0, key.find('|'));
        h.start = key.substr(key.find('|') + 1);
        if (!reRead(h) || h.start >= day2 + " 11:00") continue;
        if (h.channel == left && h.start >= day1 && h.start < next1 + " 01:00") continue;
        if (!after.count(key) && ++missing < 5) ADD_FAILURE() << "missing " << key;
    }
    EXPECT_EQ(missing, 0u);
    std::map<std::string, std::vector<Held>> byChannel;
    for (const auto& [key, h] : after) {
        if (reRead(h) && h.start < day2 + " 11:00" && h.channel != left && key != droppedAt)
            byChannel[h.channel].push_back(h);
    }
    size_t overlaps = 0;
    for (auto& [channel, list] : byChannel) {
        std::sort(list.begin(), list.end(),
                  [](const Held& a, const Held& b) { return a.start < b.start; });
        for (size_t i = 1; i < list.size(); ++i) {
            if (list[i - 1].end > list[i].start && ++overlaps < 5)
                ADD_FAILURE() << "overlap: " << list[i - 1] << " / " << list[i];
        }
    }
    EXPECT_EQ(overlaps, 0u);
    EXPECT_NE(Log().find("データセット1: 古い番組 "), std::string::npos) << Log();

    // The document is the data set from the window's start on, and passes the XMLTV checks.
    const std::string xml = (host() / "tvdata0.xml").string();
    EXPECT_EQ(RunShell("tv_validate_file '" + xml + "'").exitCode, 0);
    const Shell sorted = RunShell("tv_sort --duplicate-error '" + xml + "' 2>&1 >/dev/null", false);
    EXPECT_EQ(sorted.exitCode, 0) << sorted.out;
    size_t inWindow = 0;
    for (const auto& [key, h] : after) inWindow += h.end >= FormatMinutes(w);
    EXPECT_EQ(Elements(ReadText(xml), "programme").size(), inWindow);
}

}  // namespace
}  // namespace kestrel::testing
