// The whole job, natively: the console kestrel run as the host runs it, against the local listing
// site, compared with the site's ground truth.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/area_table.h"
#include "base/csv_line.h"
#include "child_processes.h"
#include "support/native_host.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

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

struct Programme {
    std::string end, title;
    int count = 0;
};
// channel + "|" + start -> the programme
using Listing = std::map<std::string, Programme>;

class PipelineE2eTest : public testing::NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        ASSERT_TRUE(site.start(root.string(), "", {"--truth", (root / "truth.csv").string()}));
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

    Listing Truth(const std::set<std::string>& areas) {
        Listing out;
        std::ifstream in(root / "truth.csv", std::ios::binary);
        std::string line;
        std::getline(in, line);  // labels
        std::vector<std::string> f;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SplitCsvLine(line, f);
            if (f.size() < 5 || !areas.count(f[0])) continue;
            Programme& p = out[f[1] + "|" + f[2]];
            p.end = f[3];
            p.title = f[4];
            ++p.count;
        }
        return out;
    }

    Listing DataSet(int n) {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile((root / "host" / ("tvdata" + std::to_string(n) + ".csv")).string());
        t.Open();
        Listing out;
        for (; !t.AtEnd(); t.MoveNext()) {
            Programme& p =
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

int CachedPages(const fs::path& cache) {
    int n = 0;
    if (!fs::exists(cache)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(cache)) n += e.is_regular_file();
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
    const std::string requests = site.requests();
    EXPECT_GE(std::count(requests.begin(), requests.end(), '\n'), 18);
    EXPECT_EQ(CachedPages(root / "host" / "Cache"), 0);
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

}  // namespace
}  // namespace kestrel::testing
