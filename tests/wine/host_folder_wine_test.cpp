// kestrel.exe with host folders as users have them: a data folder named in Japanese that does not
// exist yet, a data set file that cannot be replaced, a listing page with awkward titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "e2e/child_processes.h"
#include "table/programme_table.h"
#include "table/table_settings.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;
using kestrel::testing::ListingSiteProcess;
using wine::Mmdd;
using wine::U8;
using wine::WindowDay;

using wine::kSlots;

// One data set of Tokyo (or of no area), the data folder given in code page 932.
std::string ConfigText(const std::string& dataDir, const std::string& base, bool tokyo) {
    return "[TSetup]\r\nDataDir_Text=" + dataDir +
           "\r\nTimeOut_Text=10\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet "
           "0]\r\ncount=47\r\n" +
           (tokyo ? "Area 12=True\r\n" : "") + "[Kestrel]\r\nListingBaseUrl=" + base +
           "\r\nHandOverWaitMs=5\r\n";
}

class HostFolderWineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = wine::SessionProblem();
        ASSERT_TRUE(problem.empty()) << problem;
    }
    void writeConfig(const std::string& dataDir, bool tokyo = true) {
        std::ofstream(folder.host() + "/olm.ini", std::ios::binary)
            << ConfigText(dataDir, site.base, tokyo);
    }
    std::string log() const { return wine::ReadFile(folder.logPath()); }

    wine::HostFolder folder;
    ListingSiteProcess site;
};

// 表 ends in the byte of '\': the folders of a data folder named so are created all the same.
TEST_F(HostFolderWineTest, ADataFolderEndingIn0x5CIsCreatedWithItsCache) {
    struct Case {
        const char* dataDir;     // below the host folder, code page 932
        const char8_t* unixDir;  // the same in the Linux file system
    };
    const Case cases[] = {{"\\番組表", u8"/番組表"}, {"\\番組表\\データソ", u8"/番組表/データソ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        wine::HostFolder host;
        ListingSiteProcess listings;
        // The second day is refused: the area ends after it.
        std::ofstream(host.host() + "/rules")
            << "tokyo/table/" << Mmdd(WindowDay(1)) << "*tb.htm 404\n";
        ASSERT_TRUE(listings.start(host.host(), host.host() + "/rules"));
        std::ofstream(host.host() + "/olm.ini", std::ios::binary)
            << ConfigText(wine::WindowsPath(host.host()) + c.dataDir, listings.base, true);

        const wine::Result run = wine::RunWine({"kestrel.exe"}, host.plugin());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string cache = host.host() + U8(c.unixDir) + "/Cache/tokyo/";
        for (const char* slot : kSlots) {
            EXPECT_TRUE(fs::exists(cache + "kestrel" + Mmdd(WindowDay(0)) + slot + "tb.htm"))
                << slot;
        }
        EXPECT_EQ(wine::CountLines(listings.requests(), "GET /tokyo/table/"), 18);
        const std::string text = wine::ReadFile(host.logPath());
        EXPECT_EQ(wine::CountLines(text, "ダウンロード失敗"), 1) << text;
        EXPECT_GT(wine::ReadFile(host.host() + "/tvdata0.csv").size(), 1000u);
    }
}

// A data folder that does not exist yet, written with '/' as Windows also takes it, is made with
// its cache, and the area's 261 pages come into it.
TEST_F(HostFolderWineTest, ADataFolderWrittenWithSlashesIsMadeWithItsCache) {
    wine::HostFolder host;
    ListingSiteProcess listings;
    ASSERT_TRUE(listings.start(host.host()));
    std::string dataDir = wine::WindowsPath(host.host()) + "\\newdir\\deeper";
    std::replace(dataDir.begin(), dataDir.end(), '\\', '/');  // the host path is ASCII
    std::ofstream(host.host() + "/olm.ini", std::ios::binary)
        << ConfigText(dataDir, listings.base, true);
    const wine::Result run = wine::RunWine({"kestrel.exe"}, host.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    size_t cached = 0;
    const std::string cache = host.host() + "/newdir/deeper/Cache/tokyo";
    ASSERT_TRUE(fs::exists(cache)) << wine::ReadFile(host.logPath());
    for (const auto& e : fs::directory_iterator(cache)) {
        cached += e.is_regular_file() && e.path().string().ends_with("tb.htm");
    }
    EXPECT_EQ(cached, 261u);
    EXPECT_GT(wine::ReadFile(host.host() + "/tvdata0.csv").size(), 100000u);
}

// A title that holds a comma and double quotes reaches the data set file as the page has it.
TEST_F(HostFolderWineTest, ATitleWithACommaAndQuotesKeepsItsQuotes) {
    std::string page =
        wine::ReadFile(std::string(KESTREL_TEST_DATA) + "/parse/fixtures/listing_page.htm");
    const std::string title = "<b>ＮＨＫニュース</b>";
    ASSERT_NE(page.find(title), std::string::npos);
    page.replace(page.find(title), title.size(), "<b>報道,&quot;特集&quot;</b>");
    std::ofstream(folder.host() + "/comma.htm", std::ios::binary) << page;
    // The one page served is the fixture; the rest of its day is refused, so the area ends.
    std::ofstream(folder.host() + "/rules")
        << "tokyo/table/" << Mmdd(WindowDay(0)) << "04tb.htm file " << folder.host()
        << "/comma.htm\ntokyo/table/* 404\n";
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    writeConfig("");

    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string dataSet = wine::ReadFile(folder.host() + "/tvdata0.csv");
    // In the data set file a double quote is written doubled.
    EXPECT_NE(dataSet.find("\"報道,\"\"特集\"\""), std::string::npos) << log();
    EXPECT_EQ(dataSet.find("”"), std::string::npos);
}

// The records of a data set file as "channel|start|end|title|memo|categorie|url" lines, sorted;
// lines that do not read are left out.
std::vector<std::string> RecordsOf(const std::string& file) {
    kestrel::ProgrammeTable t(kestrel::MasTableSettings());
    t.SetPersistentFile(file);
    t.SetKeepBadLines(true);
    t.Open();
    std::vector<std::string> out;
    for (; !t.AtEnd(); t.MoveNext()) {
        out.push_back(t.ReadText("TVChannel") + "|" +
                      kestrel::FormatIsoDateTime(t.ReadDateTime("StartDateTime")) + "|" +
                      kestrel::FormatIsoDateTime(t.ReadDateTime("EndDateTime")) + "|" +
                      t.ReadText("Title") + "|" + t.ReadText("Memo") + "|" +
                      std::to_string(t.ReadInteger("Categorie")) + "|" + t.ReadText("url"));
    }
    t.Discard();
    std::sort(out.begin(), out.end());
    return out;
}

// A data set file of 100,000 records, one of whose lines another regional format wrote (a year
// first and 午後): kestrel.exe merges this run's programmes, keeps every other record and puts
// the line, as it was, in tvdata0.bad.
TEST_F(HostFolderWineTest, ALineAnotherRegionalFormatWroteGoesToTheBadFile) {
    ASSERT_TRUE(site.start(folder.host()));
    writeConfig("");
    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    const std::string dataSet = folder.host() + "/tvdata0.csv";
    std::istringstream first(wine::ReadFile(dataSet));
    std::string labels, line;
    std::getline(first, labels);
    std::vector<std::string> lines;
    while (std::getline(first, line)) lines.push_back(line);  // each ends in its CR
    ASSERT_GT(lines.size(), 5000u);
    // Earlier years' copies of this run's records: "dd/mm/yyyy" with the year moved back.
    // A date at midnight is written without its time: the year then ends the value.
    const std::regex year("/(20[0-9][0-9])([ \"])");
    std::string grown = labels + "\n";
    std::string broken;
    const size_t earlier = 100000 - lines.size();
    const std::regex date("\"([0-9]+)/([0-9]+)/([0-9]+) ([0-9]+):([0-9]+):([0-9]+)\"");
    for (size_t n = 0; n < earlier; ++n) {
        const std::string& l = lines[n % lines.size()];
        const int back = 1 + static_cast<int>(n / lines.size());
        std::string old;
        auto tail = l.cbegin();
        for (std::sregex_iterator m(l.begin(), l.end(), year), end; m != end; ++m) {
            old.append(tail, l.cbegin() + m->position());
            old += "/" + std::to_string(std::stoi((*m)[1]) - back) + (*m)[2].str();
            tail = l.cbegin() + m->position() + m->length();
        }
        old.append(tail, l.cend());
        std::smatch d;
        if (n == earlier / 2 && std::regex_search(old, d, date)) {
            // 23/12/2021 0:20:00 as a year-first, 12-hour clock writes it
            old = d.prefix().str() + "\"" + d[3].str() + "/" + d[2].str() + "/" + d[1].str() +
                  " \x8c\xdf\x8c\xe3 " + d[4].str() + ":" + d[5].str() + ":" + d[6].str() + "\"" +
                  d.suffix().str();
            broken = old;
        }
        grown += old + "\n";
    }
    for (const std::string& l : lines) grown += l + "\n";
    ASSERT_FALSE(broken.empty());
    std::ofstream(dataSet, std::ios::binary) << grown;
    std::vector<std::string> before = RecordsOf(dataSet);
    ASSERT_GE(before.size() + 1, 100000u);

    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    // This run's programmes merged, nothing lost.
    const std::vector<std::string> after = RecordsOf(dataSet);
    std::vector<std::string> lost, gained;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(lost));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(gained));
    EXPECT_EQ(lost.size(), 0u) << (lost.empty() ? "" : lost[0]);
    EXPECT_EQ(gained.size(), 0u) << (gained.empty() ? "" : gained[0]);
    std::string badLine = broken;
    if (!badLine.empty() && badLine.back() == '\r') badLine.pop_back();
    EXPECT_EQ(wine::ReadFile(folder.host() + "/tvdata0.bad"), badLine + "\r\n");
    EXPECT_NE(log().find("tvdata0.csv の読めない 1 行を tvdata0.bad に移しました (C.ERROR)"),
              std::string::npos)
        << log();
}

// Our own messages are Japanese and name the file; no C++ words reach the host's log.
TEST_F(HostFolderWineTest, ADataSetFileThatCannotBeReplacedIsLoggedInJapanese) {
    fs::create_directory(folder.host() + "/tvdata0.csv");
    ASSERT_TRUE(site.start(folder.host()));
    writeConfig("", false);

    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text = log();
    EXPECT_NE(text.find("tvdata0.csv を置き換えられません (C.ERROR)\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Cannot"), std::string::npos);
    EXPECT_NE(text.find("--- END ---"), std::string::npos);
}

}  // namespace
