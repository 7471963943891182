// kestrel.exe's download stage under Wine (WinHTTP) against the local listing site, directly and
// through a real proxy, both started by the test on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_processes.h"
#include "window_test_support.h"

namespace {

using kestrel::testing::ListingSiteProcess;
using kestrel::testing::TinyProxyProcess;
using wine::Lines;
using wine::Mmdd;
using wine::WindowDay;

const char* const kSlots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};

// m"月"d"日"(aaa), in code page 932 like the log.
std::string LogDate(const std::tm& d) {
    return std::to_string(d.tm_mon + 1) + "月" + std::to_string(d.tm_mday) + "日(" +
           kWeekdays[d.tm_wday] + ")";
}

int Count(const std::string& text, const std::string& part) { return wine::CountLines(text, part); }

class DownloadWineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = wine::SessionProblem();
        ASSERT_TRUE(problem.empty()) << problem;
    }

    // olm.ini of one data set covering Tokyo (area 12), with the plug-in's own settings.
    void writeConfig(const std::string& base, const std::string& proxyHost = {},
                     const std::string& proxyPort = {}) {
        std::ofstream ini(folder.host() + "/olm.ini", std::ios::binary);
        ini << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=2\r\nNotExistsDLL_Checked=False\r\n";
        if (proxyPort.empty()) {
            ini << "UseProxy_Checked=False\r\n";
        } else {
            ini << "UseProxy_Checked=True\r\nUseIEProxy_Checked=False\r\n"
                   "ProxyServerAddress_Text="
                << proxyHost << "\r\nProxyServerPort_Text=" << proxyPort << "\r\n";
        }
        ini << "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\nArea 12=True\r\n"
               "[Kestrel]\r\nListingBaseUrl="
            << base << "\r\nHandOverWaitMs=5\r\n";
    }
    std::string cached(const std::tm& day, const char* slot) const {
        return folder.host() + "/Cache/tokyo/kestrel" + Mmdd(day) + slot + "tb.htm";
    }

    wine::HostFolder folder;
    ListingSiteProcess site;
};

TEST_F(DownloadWineTest, FetchesTheAreaIntoTheCacheAndLogsThePagesTheSiteRefuses) {
    // The third day's refused pages end the area after that day.
    const std::tm third = WindowDay(2);
    const std::vector<std::string> refusedSlots = {"07", "10", "13", "16", "19"};
    std::ofstream(folder.host() + "/rules")
        << "tokyo/table/" << Mmdd(third) << "07tb.htm 404\n"
        << "tokyo/table/" << Mmdd(third) << "10tb.htm 500\n"
        << "tokyo/table/" << Mmdd(third) << "13tb.htm stall 60000\n"  // the time-out is 2 s
        << "tokyo/table/" << Mmdd(third) << "16tb.htm reset 2000\n"
        << "tokyo/table/" << Mmdd(third) << "19tb.htm short\n";
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    writeConfig(site.base);

    const std::time_t before = std::time(nullptr);
    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LT(std::time(nullptr) - before, 45) << "the stalled page is cut off, not waited for";

    for (int offset = 0; offset <= 2; ++offset) {
        for (const char* slot : kSlots) {
            const bool refused = offset == 2 && std::find(refusedSlots.begin(), refusedSlots.end(),
                                                          slot) != refusedSlots.end();
            const std::string page = cached(WindowDay(offset), slot);
            EXPECT_EQ(wine::FileExists(page), !refused) << page;
            if (!refused && wine::FileExists(page)) {
                const std::string html = wine::ReadFile(page);
                EXPECT_EQ(html.rfind("<!DOCTYPE", 0), 0u) << page;
                EXPECT_NE(html.find("</html>"), std::string::npos) << page;
            }
        }
    }
    EXPECT_FALSE(wine::FileExists(cached(WindowDay(3), "01")));
    const std::string requests = site.requests();
    EXPECT_EQ(Count(requests, "GET /tokyo/table/"), 27) << requests;
    // WinHTTP's own headers only (no agent name is given to it).
    EXPECT_EQ(Count(requests, "headers=Connection,Host"), 27) << requests;

    // The first refusal of the day is logged, as an error (the window's first week).
    const std::vector<std::string> log = Lines(wine::ReadFile(folder.logPath()));
    const std::tm start = WindowDay(0);
    const std::string startLine =
        "ケストレル " + LogDate(start) + "～" + LogDate(WindowDay(28)) + "ダウンロード開始";
    int failures = 0;
    bool started = false, ended = false;
    for (const std::string& line : log) {
        started = started || line == startLine;
        ended = ended ||
                line == "ケストレル " + LogDate(start) + "～" + LogDate(third) + "ダウンロード終了";
        if (line.find("ダウンロード失敗") == std::string::npos) continue;
        ++failures;
        // Whichever refusal is reported first; an error line (the window's first week).
        const std::string prefix =
            "olm.log: " + LogDate(third) + "ダウンロード失敗(kestrel" + Mmdd(third);
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_NE(
            std::find(refusedSlots.begin(), refusedSlots.end(), line.substr(prefix.size(), 2)),
            refusedSlots.end())
            << line;
        EXPECT_EQ(line.substr(prefix.size() + 2), "tb.htm) (C.ERROR)");
    }
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
}

TEST_F(DownloadWineTest, AProxyCarriesTheRequestsWhenTheHostAsksForOne) {
    TinyProxyProcess proxy;
    ASSERT_TRUE(proxy.start(folder.host(), "127.0.0.2"));
    // A refused page on the first day keeps the run short: refused first, its report has the
    // day's other eight hand-overs to arrive in, even on a busy machine.
    std::ofstream(folder.host() + "/rules")
        << "tokyo/table/" << Mmdd(WindowDay(0)) << "01tb.htm 404\n";
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    writeConfig(site.base, proxy.host, std::to_string(proxy.port));

    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(wine::FileExists(cached(WindowDay(0), "04")))
        << proxy.connections() << wine::ReadFile(folder.logPath());
    const std::string requests = site.requests();
    EXPECT_EQ(Count(requests, "GET /tokyo/table/"), 9) << requests;
    EXPECT_EQ(Count(requests, "via=\"1.1 tinyproxy"), 9) << requests;
    EXPECT_EQ(Count(proxy.connections(), "/tokyo/table/"), 9) << proxy.connections();
}

// Kyoto's page of day 26, slot 23 is refused 3 s late, after kyoto's last hand-over, while osaka
// is walked (a hand-over costs at least 40 ms, so osaka is then at most on its day 6).
TEST_F(DownloadWineTest, ALateRefusalOfAnAreaWalkedEarlierLeavesTheNextAreaWhole) {
    const std::tm day26 = WindowDay(26);
    std::ofstream(folder.host() + "/rules")
        << "kyoto/table/" << Mmdd(day26) << "23tb.htm late404 3000\n";
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    // Kyoto's first 22 days are cached, so its walk is short: the Saturday early pages and the
    // last week.
    for (int offset = 0; offset <= 21; ++offset) {
        for (const char* slot : kSlots) {
            const std::string dir = folder.host() + "/Cache/kyoto";
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/kestrel" + Mmdd(WindowDay(offset)) + slot + "tb.htm") << "cached";
        }
    }
    std::ofstream(folder.host() + "/olm.ini", std::ios::binary)
        << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=10\r\nNotExistsDLL_Checked=True\r\n"
           "UseProxy_Checked=False\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\n"
           "count=47\r\nArea 24=True\r\nArea 27=True\r\n[Kestrel]\r\nListingBaseUrl="
        << site.base << "\r\nHandOverWaitMs=20\r\n";

    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string requests = site.requests();
    EXPECT_EQ(Count(requests, "GET /kyoto/table/"), 4 + 7 * 9) << requests;
    EXPECT_EQ(Count(requests, "fault=late404"), 1) << requests;
    EXPECT_EQ(Count(requests, "GET /osaka/table/"), 261) << requests;
    for (int offset : {27, 28}) {
        EXPECT_EQ(Count(requests, "GET /osaka/table/" + Mmdd(WindowDay(offset))), 9) << offset;
    }
    // Logged against kyoto's own end (an ordinary line: not in the first week); the end line
    // shows osaka's.
    const std::string log = wine::ReadFile(folder.logPath());
    const std::vector<std::string> lines = Lines(log);
    const auto logged = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(Count(log, "ダウンロード失敗"), 1) << log;
    EXPECT_TRUE(logged(LogDate(day26) + "ダウンロード失敗(kestrel" + Mmdd(day26) + "23tb.htm)"))
        << log;
    EXPECT_TRUE(logged("ケストレル " + LogDate(WindowDay(0)) + "～" + LogDate(WindowDay(28)) +
                       "ダウンロード終了"))
        << log;
}

}  // namespace
