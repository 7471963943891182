// kestrel.exe with host folders as users have them: a data folder named in Japanese that does not
// exist yet, a data set file that cannot be replaced, a listing page with awkward titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/child_processes.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;
using kestrel::testing::ListingSiteProcess;
using wine::Mmdd;
using wine::U8;
using wine::WindowDay;

const char* const kSlots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};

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
    for (const auto& e : fs::directory_iterator(cache)) cached += e.is_regular_file();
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
