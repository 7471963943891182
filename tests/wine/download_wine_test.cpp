// kestrel.exe's download stage under Wine (WinHTTP) against the local listing site, directly and
// through a real proxy, both started by the test on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "download/broken_responses.h"
#include "e2e/child_processes.h"
#include "version.h"
#include "window_test_support.h"

namespace {

using kestrel::testing::BrokenResponses;
using kestrel::testing::ExpectRetryGaps;
using kestrel::testing::HeadsUnderTheBound;
using kestrel::testing::RecoveryCase;
using kestrel::testing::RequestGaps;

using kestrel::testing::ListingSiteProcess;
using kestrel::testing::TinyProxyProcess;
using wine::Lines;
using wine::Mmdd;
using wine::WindowDay;

using wine::kSlots;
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
            << base << "\r\nHandOverWaitMs=5\r\n"
            << kestrel;
    }
    std::string cached(const std::tm& day, const char* slot) const {
        return folder.host() + "/Cache/tokyo/kestrel" + Mmdd(day) + slot + "tb.htm";
    }

    wine::HostFolder folder;
    ListingSiteProcess site;
    std::string kestrel;  // more lines of the [Kestrel] section
};

// With Retries=0 every refusal fails its page at its one request, exactly as without retries.
TEST_F(DownloadWineTest, FetchesTheAreaIntoTheCacheAndLogsThePagesTheSiteRefuses) {
    kestrel = "Retries=0\r\n";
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
    // The client's own fields and its name, nothing else.
    EXPECT_EQ(Count(requests, "agent=\"Kestrel/" KESTREL_FILE_VERSION "\" since=\"-\""), 27)
        << requests;
    EXPECT_EQ(Count(requests, "headers=Connection,Host,User-Agent"), 27) << requests;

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

// Day 1's first pages fail twice for a passing reason and then come (a first wait of 1 s). The
// developers' log tells each retry, its cause and its wait; olm.log nothing of them.
TEST_F(DownloadWineTest, PagesThatFailTwiceAndThenComeAreFetchedAndTheWholeAreaArrives) {
    const std::tm second = WindowDay(1);
    const RecoveryCase cases[] = {
        {"01", "503", {1000, 2000}},
        {"04", "reset 2000", {1000, 2000}},
        {"07", "stall 60000", {1000, 2000}, 2000},  // cut off by the 2 s time-out
        {"10", "503 3", {3000, 3000}},              // Retry-After: 3
    };
    {
        std::ofstream rules(folder.host() + "/rules");
        for (const auto& c : cases) {
            rules << "tokyo/table/" << Mmdd(second) << c.slot << "tb.htm " << c.rule << " for 2\n";
        }
    }
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    kestrel = "RetryWaitSeconds=1\r\n";
    writeConfig(site.base);
    const std::string diagnostics = folder.host() + "/diagnostics.log";
    ::setenv("KESTREL_DIAGNOSTICS", wine::WindowsPath(diagnostics).c_str(), 1);
    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ::unsetenv("KESTREL_DIAGNOSTICS");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    int cachedPages = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.host() + "/Cache/tokyo")) {
        cachedPages += e.is_regular_file() && e.path().string().ends_with("tb.htm");
    }
    EXPECT_EQ(cachedPages, 261);
    const std::string diag = wine::ReadFile(diagnostics);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string path = "/tokyo/table/" + Mmdd(second) + c.slot + "tb.htm";
        const auto tries = site.requestsOf(path);
        ASSERT_EQ(tries.size(), 3u) << site.requests();
        EXPECT_EQ(tries[2].fault, "none");
        ExpectRetryGaps(tries, c);
        const std::string html = wine::ReadFile(cached(second, c.slot));
        EXPECT_NE(html.find("</html>"), std::string::npos);
        const std::string url = site.base + path.substr(1);
        for (int n : {1, 2}) {
            EXPECT_EQ(Count(diag, "page retry " + std::to_string(n) + " of 2 in " +
                                      std::to_string(c.waits[n - 1]) + " ms: " + url + ": "),
                      1)
                << diag;
        }
    }
    EXPECT_EQ(Count(site.requests(), "GET /tokyo/table/"), 261 + 2 * 4);

    const std::string log = wine::ReadFile(folder.logPath());
    EXPECT_EQ(Count(log, "ダウンロード失敗"), 0) << log;
    EXPECT_EQ(Count(log, "retry"), 0) << log;
    EXPECT_EQ(Count(log, "ケストレル " + LogDate(WindowDay(0)) + "～" + LogDate(WindowDay(28)) +
                             "ダウンロード終了"),
              1)
        << log;
}

// Tokyo's day 2 page is refused with 503 at every try: it fails once it has had its three, while
// day 2 is still walked (a hand-over every 0.5 s), and ends the area after that day. Osaka's 404
// is asked once.
TEST_F(DownloadWineTest, APageThatFailsEveryTryEndsItsAreaAndARefusalIsAskedOnce) {
    const std::tm third = WindowDay(2), first = WindowDay(0);
    std::ofstream(folder.host() + "/rules") << "tokyo/table/" << Mmdd(third) << "01tb.htm 503\n"
                                            << "osaka/table/" << Mmdd(first) << "04tb.htm 404\n";
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    std::ofstream(folder.host() + "/olm.ini", std::ios::binary)
        << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=10\r\nNotExistsDLL_Checked=False\r\n"
           "UseProxy_Checked=False\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\n"
           "count=47\r\nArea 12=True\r\nArea 27=True\r\n[Kestrel]\r\nListingBaseUrl="
        << site.base << "\r\nHandOverWaitMs=250\r\nRetryWaitSeconds=1\r\n";

    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto tries = site.requestsOf("/tokyo/table/" + Mmdd(third) + "01tb.htm");
    ASSERT_EQ(tries.size(), 3u) << site.requests();
    const auto gaps = RequestGaps(tries);
    EXPECT_GE(gaps[0], 1000);
    EXPECT_GE(gaps[1], 2000);
    EXPECT_FALSE(wine::FileExists(cached(third, "01")));
    const std::string requests = site.requests();
    EXPECT_EQ(Count(requests, "GET /tokyo/table/"), 3 * 9 + 2) << requests;
    EXPECT_EQ(Count(requests, "GET /tokyo/table/" + Mmdd(WindowDay(3))), 0) << requests;
    EXPECT_EQ(site.requestsOf("/osaka/table/" + Mmdd(first) + "04tb.htm").size(), 1u);
    EXPECT_EQ(Count(requests, "GET /osaka/table/"), 9) << requests;

    const std::vector<std::string> lines = Lines(wine::ReadFile(folder.logPath()));
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const long tokyo = at("olm.log: " + LogDate(third) + "ダウンロード失敗(kestrel" + Mmdd(third) +
                          "01tb.htm) (C.ERROR)");
    const long osaka = at("olm.log: " + LogDate(first) + "ダウンロード失敗(kestrel" + Mmdd(first) +
                          "04tb.htm) (C.ERROR)");
    const long end =
        at("ケストレル " + LogDate(first) + "～" + LogDate(first) + "ダウンロード終了");
    const long size = static_cast<long>(lines.size());
    EXPECT_LT(tokyo, osaka);
    EXPECT_LT(osaka, end);
    EXPECT_LT(end, size);
    EXPECT_EQ(Count(wine::ReadFile(folder.logPath()), "ダウンロード失敗"), 2);
}

// Every page of day 1 breaks HTTP/1.1's framing, as in the native build's test: each is asked
// once, though a passing fault would be tried twice more, and fails; the area ends after day 1.
// Day 0's first pages have large heads, under the bound, and arrive whole.
TEST_F(DownloadWineTest, PagesThatBreakTheFramingFailAtTheirFirstTryAndEndTheirArea) {
    const std::tm first = WindowDay(0), second = WindowDay(1);
    const auto& broken = BrokenResponses();
    const auto& large = HeadsUnderTheBound();
    {
        std::ofstream rules(folder.host() + "/rules");
        for (size_t i = 0; i < broken.size(); ++i) {
            rules << "tokyo/table/" << Mmdd(second) << kSlots[i] << "tb.htm " << broken[i].rule
                  << "\n";
        }
        for (size_t i = 0; i < large.size(); ++i) {
            rules << "tokyo/table/" << Mmdd(first) << kSlots[i] << "tb.htm " << large[i].rule
                  << "\n";
        }
    }
    ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
    kestrel = "RetryWaitSeconds=1\r\n";
    writeConfig(site.base);
    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(broken[i].name);
        EXPECT_EQ(site.requestsOf("/tokyo/table/" + Mmdd(second) + kSlots[i] + "tb.htm").size(), 1u)
            << site.requests();
        EXPECT_FALSE(wine::FileExists(cached(second, kSlots[i])));
    }
    for (const char* slot : kSlots) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(wine::FileExists(cached(first, slot)));
        EXPECT_NE(wine::ReadFile(cached(first, slot)).find("</html>"), std::string::npos);
    }
    const std::string requests = site.requests();
    EXPECT_EQ(Count(requests, "GET /tokyo/table/" + Mmdd(WindowDay(2))), 0) << requests;

    // One failure logged, an error line (the window's first week), and the end after day 1.
    const std::string log = wine::ReadFile(folder.logPath());
    EXPECT_EQ(Count(log, "ダウンロード失敗"), 1) << log;
    EXPECT_EQ(Count(log, "olm.log: " + LogDate(second) + "ダウンロード失敗(kestrel" + Mmdd(second)),
              1)
        << log;
    EXPECT_EQ(
        Count(log, "ケストレル " + LogDate(first) + "～" + LogDate(second) + "ダウンロード終了"), 1)
        << log;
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

// A second run asks for each cached page only whether it changed, and moves the bytes of the
// pages the cache upkeep removed and of the page the site changed (whose programmes arrive); a
// cached copy cut since is asked again in full; and the data set file is the one a second run
// that asks for every page in full writes.
TEST_F(DownloadWineTest, ASecondRunAsksForTheCachedPagesOnlyWhetherTheyChanged) {
    const std::string rules = folder.host() + "/rules";
    std::ofstream(rules) << "";
    ASSERT_TRUE(site.start(folder.host(), rules));
    writeConfig(site.base);
    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    const std::vector<kestrel::testing::SiteRequest> first =
        kestrel::testing::ParseSiteLog(site.requests());
    ASSERT_EQ(first.size(), 261u);
    size_t firstBytes = 0, upkept = 0;
    std::multiset<std::string> firstPaths;
    for (const auto& r : first) {
        EXPECT_EQ(r.agent, "Kestrel/" KESTREL_FILE_VERSION) << r.path;
        firstBytes += r.bytes;
        firstPaths.insert(r.path);
        for (int day = 22; day < 29; ++day) {
            if (r.path.find("/" + Mmdd(WindowDay(day))) != std::string::npos) upkept += r.bytes;
        }
    }
    const std::string snapshot = folder.host() + "-after-first";
    std::filesystem::copy(folder.host(), snapshot, std::filesystem::copy_options::recursive);

    // Day 3's 13 o'clock page gets a programme of a new title; day 4's 07 o'clock copy is cut.
    std::string changed = wine::ReadFile(cached(WindowDay(3), "13"));
    const size_t title = changed.find("'><b>", changed.size() / 2);
    ASSERT_NE(title, std::string::npos);
    changed.replace(title + 5, changed.find("</b></a>", title) - title - 5, "差し替えの特別番組");
    std::ofstream(folder.host() + "/changed.htm", std::ios::binary) << changed;
    std::ofstream(rules) << "tokyo/table/" << Mmdd(WindowDay(3)) << "13tb.htm file "
                         << folder.host() << "/changed.htm\n";
    const std::string cutPath = "/tokyo/table/" + Mmdd(WindowDay(4)) + "07tb.htm";
    const std::string cut = cached(WindowDay(4), "07");
    const std::string whole = wine::ReadFile(cut);
    std::filesystem::resize_file(cut, whole.size() / 2);

    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    const std::vector<kestrel::testing::SiteRequest> all =
        kestrel::testing::ParseSiteLog(site.requests());
    const std::vector<kestrel::testing::SiteRequest> second(all.begin() + 261, all.end());
    size_t secondBytes = 0;
    int notModified = 0;
    std::multiset<std::string> secondPaths;
    std::vector<int> cutStatuses;
    for (const auto& r : second) {
        EXPECT_EQ(r.agent, "Kestrel/" KESTREL_FILE_VERSION) << r.path;
        secondBytes += r.bytes;
        notModified += r.status == 304;
        if (r.path == cutPath) cutStatuses.push_back(r.status);
        if (r.path != cutPath || r.status == 304) secondPaths.insert(r.path);
    }
    EXPECT_EQ(secondPaths, firstPaths);
    EXPECT_EQ(cutStatuses, (std::vector<int>{304, 200}));
    EXPECT_EQ(notModified, 22 * 9 - 1);  // the changed page came whole
    EXPECT_LE(secondBytes, upkept + firstBytes / 20 + whole.size() + changed.size());
    EXPECT_EQ(wine::ReadFile(cut), whole);
    const std::string conditional = wine::ReadFile(folder.host() + "/tvdata0.csv");
    EXPECT_NE(conditional.find("差し替えの特別番組"), std::string::npos);

    // The same second run asking for every page in full leaves the same data set file.
    std::filesystem::remove_all(folder.host() + "/Cache");
    std::filesystem::copy(snapshot + "/Cache", folder.host() + "/Cache",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(snapshot + "/tvdata0.csv", folder.host() + "/tvdata0.csv",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, whole.size() / 2);
    kestrel = "ConditionalGet=False\r\n";
    writeConfig(site.base);
    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    const size_t before = all.size();
    const std::vector<kestrel::testing::SiteRequest> after =
        kestrel::testing::ParseSiteLog(site.requests());
    ASSERT_EQ(after.size(), before + 261);
    for (size_t i = before; i < after.size(); ++i) EXPECT_EQ(after[i].since, "-");
    EXPECT_TRUE(wine::ReadFile(folder.host() + "/tvdata0.csv") == conditional);
    std::filesystem::remove_all(snapshot);
}

}  // namespace
