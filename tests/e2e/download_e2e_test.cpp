// The run's first activation with the cache upkeep and the download stage, native platform and
// libcurl, against the local listing site started by the test (and through a real proxy).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "app/form_dll.h"
#include "download/broken_responses.h"
#include "download/download_listings.h"
#include "download/download_texts.h"
#include "download/download_workers.h"
#include "download/fetch_plan.h"
#include "download/purge_cache.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "platform/posix/posix_services.h"
#include "platform/services.h"
#include "support/native_host.h"

namespace kestrel::testing {
namespace {

// The program file sits in host\Plugins, so the run logs to host\olm.log.
class PluginProcess : public platform::Process {
  public:
    explicit PluginProcess(std::string exe) : exe_(std::move(exe)) {}
    std::string programFileName() override { return exe_; }
    std::string systemTempPath() override { return "/tmp/"; }

  private:
    std::string exe_;
};

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

int CountLines(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

class DownloadE2ETest : public ::testing::Test {
  protected:
    DownloadE2ETest()
        : host(tmp.path() + "/host"),
          fs(host + "/olm.ini"),
          process(Backslashed(host + "/Plugins/kestrel.exe")),
          services(Services()),
          form(view) {
        std::filesystem::create_directories(host + "/Plugins");
        windowStart = WindowStartOf(platform::Clk().now());
        config.set("TSetup", "DataDir_Text", host);
        config.set("TSetup", "TimeOut_Text", "2");
        config.set("Kestrel", "HandOverWaitMs", "10");
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {12});  // tokyo
        form.SetStages({PurgeCache, DownloadListings, [](RunContext&) {}, [](RunContext&) {}});
    }
    platform::Services Services() {
        platform::Services s;
        s.fs = &fs;
        s.process = &process;
        return s;
    }
    void run(const std::string& base = {}) {
        config.set("Kestrel", "ListingBaseUrl", base.empty() ? site.base : base);
        WriteFile(host + "/olm.ini", config.text());
        const uint64_t start = platform::Clk().tickMs();
        form.FormCreate();
        form.FormActivate();
        runMs = platform::Clk().tickMs() - start;
    }
    std::string mmdd(int day) const { return FormatMmdd(windowStart + day); }
    std::string path(const std::string& code, int day, const char* slot) const {
        return "/" + code + "/table/" + mmdd(day) + slot + "tb.htm";
    }
    std::string page(int day, const char* slot) const {
        return host + "/Cache/tokyo/kestrel" + mmdd(day) + slot + "tb.htm";
    }
    std::vector<std::string> runLog() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(host + "/olm.log"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    TempFolder tmp;
    std::string host;
    HostFolderFs fs;
    PluginProcess process;
    platform::ScopedServices services;
    RecordingView view;
    TFormDLL form;
    HostConfig config;
    ListingSiteProcess site;
    TDateTime windowStart = 0;
    uint64_t runMs = 0;
};

// A data folder that does not exist yet, written with '/', is made with its cache.
TEST_F(DownloadE2ETest, ADataFolderWrittenWithSlashesIsMadeWithItsCache) {
    config.set("TSetup", "DataDir_Text", host + "/data/sub");
    ASSERT_TRUE(site.start(tmp.path()));
    run();
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    size_t cached = 0;
    for (const auto& e : std::filesystem::directory_iterator(host + "/data/sub/Cache/tokyo")) {
        cached += e.is_regular_file() && e.path().string().ends_with("tb.htm");
    }
    EXPECT_EQ(cached, 261u);
}

// With Retries=0 every fault fails its page at its one request, exactly as without retries.
TEST_F(DownloadE2ETest, FetchesAnAreaIntoTheCacheAndCountsEveryFaultAsAFailure) {
    config.set("Kestrel", "Retries", "0");
    const int day = 25;  // its failures end the area after it
    const std::string d = mmdd(day);
    WriteFile(tmp.path() + "/rules",
              "tokyo/table/" + d + "01tb.htm 404\n" +        //
                  "tokyo/table/" + d + "04tb.htm 500\n" +    // a large error page
                  "tokyo/table/" + d + "07tb.htm short\n" +  //
                  "tokyo/table/" + d + "10tb.htm reset 1000\n" + "tokyo/table/" + d +
                  "13tb.htm stall 30000\n" +                        // cut off after 2 s
                  "tokyo/table/" + d + "16tb.htm drip 300 100\n");  // slower than 2 s in all
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    // A stale page the upkeep removes, and a kept one it leaves.
    WriteFile(host + "/Cache/tokyo/kestrel" + FormatMmdd(windowStart - 1) + "23tb.htm", "old");
    run();

    const char* slots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
    std::vector<std::string> expected;
    for (int n = 0; n <= day; ++n) {
        for (const char* s : slots) {
            const bool fails = n == day && std::string(s) < "16";
            EXPECT_EQ(Exists(page(n, s)), !fails) << n << " " << s;
            if (!fails) expected.push_back(Backslashed(page(n, s)));
        }
    }
    for (const char* s : slots) EXPECT_FALSE(Exists(page(day + 1, s)));
    EXPECT_FALSE(Exists(host + "/Cache/tokyo/kestrel" + FormatMmdd(windowStart - 1) + "23tb.htm"));
    EXPECT_EQ(form.State().FetchedPages.size(), expected.size());
    // A page in the cache is the site's page, whole.
    const std::string cached = ReadFile(page(day, "16"));
    EXPECT_EQ(cached.rfind("<!DOCTYPE", 0), 0u);
    EXPECT_NE(cached.find("</html>"), std::string::npos);

    const std::string requests = site.requests();
    EXPECT_EQ(CountLines(requests, "GET /tokyo/table/"), (day + 1) * 9);
    // The library's default headers and the client's name only.
    EXPECT_EQ(CountLines(requests, "headers=Accept,Host,User-Agent"), (day + 1) * 9);
    // The stall lasts 30 s; the run is long over before.
    EXPECT_LT(runMs, 25000u);

    // The failure reported first is logged (an ordinary line: not in the first week); the
    // others of its day are not.
    const std::vector<std::string> log = runLog();
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail[0], DownloadStartLine(windowStart, windowStart + 28));
    std::string failed = DownloadFailedLine(windowStart + day, "kestrel" + d);
    failed.pop_back();
    EXPECT_EQ(tail[1].substr(0, failed.size()), failed);
    EXPECT_EQ(tail[2], DownloadEndLine(windowStart, windowStart + day));
}

// Bodies the site never ends, ends too early or makes too large fail like any failed page; a
// slow but steady page and a large one under the limit are fetched.
TEST_F(DownloadE2ETest, TransfersThatNeverEndOrEndTooEarlyFail) {
    config.set("Kestrel", "Retries", "0");  // a body cut short is tried again otherwise
    const std::string d = mmdd(0);
    WriteFile(tmp.path() + "/rules",
              "tokyo/table/" + d + "01tb.htm huge 8\n" +  //
                  "tokyo/table/" + d + "04tb.htm endless\n" + "tokyo/table/" + d +
                  "07tb.htm cut\n" + "tokyo/table/" + d + "10tb.htm cutchunked\n" + "tokyo/table/" +
                  d + "13tb.htm trickle 1 250 4000\n" + "tokyo/table/" + d + "16tb.htm huge 3\n");
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    run();

    const std::vector<std::string> failed = {"01", "04", "07", "10"};
    const char* slots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
    for (const char* s : slots) {
        const bool fails = std::find(failed.begin(), failed.end(), s) != failed.end();
        EXPECT_EQ(Exists(page(0, s)), !fails) << s;
    }
    EXPECT_EQ(form.State().FetchedPages.size(), 5u);
    const std::string trickled = ReadFile(page(0, "13"));
    EXPECT_EQ(trickled.rfind("<!DOCTYPE", 0), 0u);
    EXPECT_NE(trickled.find("</html>"), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(page(0, "16")), 3u << 20);
    EXPECT_LT(runMs, 60000u) << "the endless page is cut off";

    // Logged as a failure, and nothing more: the reasons are no business of the host's log.
    const std::vector<std::string> log = runLog();
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail[0], DownloadStartLine(windowStart, windowStart + 28));
    std::string line = DownloadFailedLine(windowStart, "kestrel" + d);
    line.pop_back();
    ASSERT_EQ(tail[1].rfind("olm.log: " + line, 0), 0u) << tail[1];
    EXPECT_NE(std::find(failed.begin(), failed.end(), tail[1].substr(line.size() + 9, 2)),
              failed.end())
        << tail[1];
    EXPECT_EQ(tail[2], DownloadEndLine(windowStart, windowStart));
}

// Every page of day 1 breaks HTTP/1.1's framing. Such an answer would only come again: each is
// asked once, though a passing fault would be tried twice more, and fails; the area ends after
// day 1. Day 0's first pages have large heads, under the bound, and arrive whole.
TEST_F(DownloadE2ETest, PagesThatBreakTheFramingFailAtTheirFirstTryAndEndTheirArea) {
    config.set("Kestrel", "RetryWaitSeconds", "1");
    const char* slots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
    const auto& broken = BrokenResponses();
    const auto& large = HeadsUnderTheBound();
    std::string rules;
    for (size_t i = 0; i < broken.size(); ++i) {
        rules += "tokyo/table/" + mmdd(1) + slots[i] + "tb.htm " + broken[i].rule + "\n";
    }
    for (size_t i = 0; i < large.size(); ++i) {
        rules += "tokyo/table/" + mmdd(0) + slots[i] + "tb.htm " + large[i].rule + "\n";
    }
    WriteFile(tmp.path() + "/rules", rules);
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    run();

    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(broken[i].name);
        EXPECT_EQ(site.requestsOf(path("tokyo", 1, slots[i])).size(), 1u);
        EXPECT_FALSE(Exists(page(1, slots[i])));
    }
    for (const char* s : slots) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(Exists(page(0, s)));
        EXPECT_NE(ReadFile(page(0, s)).find("</html>"), std::string::npos);
    }
    EXPECT_EQ(form.State().FetchedPages.size(), 9u);
    EXPECT_EQ(CountLines(site.requests(), "GET /tokyo/table/" + mmdd(2)), 0);

    // One failure logged, an error line (the window's first week), and the end after day 1.
    const std::vector<std::string> log = runLog();
    ASSERT_GE(log.size(), 3u);
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail[0], DownloadStartLine(windowStart, windowStart + 28));
    std::string failed = DownloadFailedLine(windowStart + 1, "kestrel" + mmdd(1));
    failed.pop_back();
    EXPECT_EQ(tail[1].rfind("olm.log: " + failed, 0), 0u) << tail[1];
    EXPECT_EQ(tail[2], DownloadEndLine(windowStart, windowStart + 1));
}

// A base address of another scheme is not read, though the pages lie there.
TEST_F(DownloadE2ETest, AFileAddressIsNotFetched) {
    const std::string local = tmp.path() + "/site/";
    for (const char* s : {"01", "04", "07"}) {
        WriteFile(local + "tokyo/table/" + mmdd(0) + s + "tb.htm", std::string(5000, 'x'));
    }
    run("file://" + local);
    EXPECT_TRUE(form.State().FetchedPages.empty());
    EXPECT_FALSE(Exists(page(0, "01")));
    EXPECT_EQ(CountLines(ReadFile(host + "/olm.log"), "ダウンロード失敗"), 1);
}

TEST_F(DownloadE2ETest, ARealProxyCarriesTheRequestsWhenTheHostAsksForOne) {
    TinyProxyProcess proxy;
    ASSERT_TRUE(proxy.start(tmp.path()));
    ASSERT_TRUE(site.start(tmp.path()));
    config.set("Kestrel", "HandOverWaitMs", "1");
    config.set("TSetup", "UseProxy_Checked", "True");
    config.set("TSetup", "ProxyServerAddress_Text", "127.0.0.1");
    config.set("TSetup", "ProxyServerPort_Text", std::to_string(proxy.port));
    run();

    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    const std::string requests = site.requests();
    EXPECT_EQ(CountLines(requests, "GET /tokyo/table/"), 261);
    EXPECT_EQ(CountLines(requests, "via=\"1.1 tinyproxy"), 261);
    EXPECT_EQ(CountLines(proxy.connections(), "/tokyo/table/"), 261);
}

// Day 2's first pages fail twice for a passing reason and then come; with a first wait of 1 s.
TEST_F(DownloadE2ETest, PagesThatFailTwiceAndThenComeAreFetchedAndTheWholeAreaArrives) {
    config.set("Kestrel", "RetryWaitSeconds", "1");
    const RecoveryCase cases[] = {
        {"01", "503", {1000, 2000}},
        {"04", "reset 1000", {1000, 2000}},
        {"07", "stall 30000", {1000, 2000}, 2000},  // cut off by the 2 s time-out
        {"10", "503 3", {3000, 3000}},              // Retry-After: 3
        {"13", "429", {1000, 2000}},
    };
    std::string rules;
    for (const auto& c : cases) {
        rules += "tokyo/table/" + mmdd(2) + c.slot + "tb.htm " + c.rule + " for 2\n";
    }
    WriteFile(tmp.path() + "/rules", rules);
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    run();

    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_TRUE(Exists(page(2, c.slot)));
        const auto tries = site.requestsOf(path("tokyo", 2, c.slot));
        ASSERT_EQ(tries.size(), 3u);
        EXPECT_NE(tries[0].fault, "none");
        EXPECT_NE(tries[1].fault, "none");
        EXPECT_EQ(tries[2].fault, "none");
        ExpectRetryGaps(tries, c);
    }
    EXPECT_EQ(CountLines(site.requests(), "GET /tokyo/table/"), 261 + 2 * 5);
    const std::vector<std::string> log = runLog();
    const std::vector<std::string> tail(log.end() - 2, log.end());
    EXPECT_EQ(tail[0], DownloadStartLine(windowStart, windowStart + 28));
    EXPECT_EQ(tail[1], DownloadEndLine(windowStart, windowStart + 28));
}

// Tokyo's day 2 page is refused with 503 at every try: it fails once it has had its three, while
// day 2 is still walked (a hand-over every 0.5 s), and ends the area after that day. Osaka's 404
// is asked once.
TEST_F(DownloadE2ETest, APageThatFailsEveryTryEndsItsAreaAndARefusalIsAskedOnce) {
    config.set("Kestrel", "RetryWaitSeconds", "1");
    config.set("Kestrel", "HandOverWaitMs", "250");
    config.dataSet(0, {12, 27});  // tokyo, osaka
    WriteFile(tmp.path() + "/rules",
              "tokyo/table/" + mmdd(2) + "01tb.htm 503\nosaka/table/" + mmdd(0) + "04tb.htm 404\n");
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    run();

    const auto tries = site.requestsOf(path("tokyo", 2, "01"));
    ASSERT_EQ(tries.size(), 3u);
    const auto gaps = RequestGaps(tries);
    EXPECT_GE(gaps[0], 1000);
    EXPECT_GE(gaps[1], 2000);
    EXPECT_FALSE(Exists(page(2, "01")));
    const std::string requests = site.requests();
    EXPECT_EQ(CountLines(requests, "GET /tokyo/table/"), 3 * 9 + 2);
    EXPECT_EQ(CountLines(requests, "GET /tokyo/table/" + mmdd(3)), 0);
    EXPECT_EQ(site.requestsOf(path("osaka", 0, "04")).size(), 1u);
    EXPECT_EQ(CountLines(requests, "GET /osaka/table/"), 9);

    const std::vector<std::string> log = runLog();
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::string> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail[0], DownloadStartLine(windowStart, windowStart + 28));
    std::string tokyo = DownloadFailedLine(windowStart + 2, "kestrel" + mmdd(2) + "01tb.htm");
    std::string osaka = DownloadFailedLine(windowStart, "kestrel" + mmdd(0) + "04tb.htm");
    EXPECT_EQ(tail[1], "olm.log: " + tokyo + " (C.ERROR)");
    EXPECT_EQ(tail[2], "olm.log: " + osaka + " (C.ERROR)");
    EXPECT_EQ(tail[3], DownloadEndLine(windowStart, windowStart));
}

// Stop while a worker waits a minute to try its page again ends the run at once.
TEST_F(DownloadE2ETest, StopDuringAWaitToTryAgainEndsTheRunAtOnce) {
    config.set("Kestrel", "RetryWaitSeconds", "60");
    config.set("Kestrel", "HandOverWaitMs", "50");
    WriteFile(tmp.path() + "/rules", "tokyo/table/" + mmdd(0) + "01tb.htm 503\n");
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    std::atomic<uint64_t> pressed{0};
    std::thread press([&] {
        site.waitForRequests([&] { return !site.requestsOf(path("tokyo", 0, "01")).empty(); },
                             10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        platform::NativeDispatcher().post([&] {
            pressed.store(platform::Clk().tickMs());
            form.ButtonStopClick();
        });
    });
    run();
    const uint64_t ended = platform::Clk().tickMs();
    press.join();

    ASSERT_NE(pressed.load(), 0u);
    const uint64_t stopMs = ended - pressed.load();
    RecordProperty("stop_to_end_ms", static_cast<int>(stopMs));
    EXPECT_LT(stopMs, 5000u);
    EXPECT_EQ(site.requestsOf(path("tokyo", 0, "01")).size(), 1u);
    EXPECT_FALSE(Exists(page(0, "01")));
    EXPECT_EQ(CountLines(ReadFile(host + "/olm.log"), "停止ボタン押下"), 1);
}

struct StopCase {
    const char* name;
    const char* rule;  // for every page
};

class StopE2ETest : public DownloadE2ETest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopE2ETest, StopWhileWorkersWaitOnHangingPagesEndsTheRunAtOnce) {
    WriteFile(tmp.path() + "/rules", std::string("tokyo/table/*tb.htm ") + GetParam().rule + "\n");
    ASSERT_TRUE(site.start(tmp.path(), tmp.path() + "/rules"));
    config.set("TSetup", "TimeOut_Text", "0");  // no time-out: only the stop ends them
    config.set("Kestrel", "HandOverWaitMs", "50");
    // The Stop button, pressed once four pages hang (however slowly a loaded machine hands them
    // over): a message on the UI thread's queue.
    std::thread press([this] {
        site.waitForRequests(
            [this] { return CountLines(site.requests(), "GET /tokyo/table/") >= 4; }, 10000);
        platform::NativeDispatcher().post([this] {
            form.State().StopFlag = true;
            TerminateBusyWorkers(form.State());
        });
    });
    run();
    press.join();

    EXPECT_TRUE(form.State().FetchedPages.empty());
    EXPECT_GE(CountLines(site.requests(), "GET /tokyo/table/"), 2);
    EXPECT_FALSE(std::filesystem::exists(page(0, "01")));
    EXPECT_LT(runMs, 20000u);
    // The end line is logged. The stopped pages are reported before or after it, depending on
    // whether the stage was still inside a wait; whichever is reported first is logged (all are
    // of day 0, so the others are not).
    const std::string log = ReadFile(host + "/olm.log");
    EXPECT_EQ(CountLines(log, "ダウンロード終了"), 1);
    std::string failed = DownloadFailedLine(windowStart, "kestrel" + mmdd(0));
    failed.pop_back();
    EXPECT_EQ(CountLines(log, "ダウンロード失敗"), 1);
    EXPECT_EQ(CountLines(log, "olm.log: " + failed), 1);
}

// The console kestrel as the host runs it, with the developers' log switched on: it says each
// retry, its cause and its wait; the host's log says nothing of them.
class RetryDiagnosticsE2ETest : public testing::NativeHostTest {
  protected:
    void TearDown() override {
        site.stop();
        NativeHostTest::TearDown();
    }
    ListingSiteProcess site;
};

TEST_F(RetryDiagnosticsE2ETest, TheDiagnosticLogSaysEachRetryItsCauseAndItsWait) {
    const TDateTime start = WindowStartOf(platform::Clk().now());
    const std::string first = "tokyo/table/" + FormatMmdd(start) + "01tb.htm";
    const std::string rules = (root / "rules").string();
    // Day 0's first page is refused twice; day 1 is refused for good, so the area ends early.
    std::ofstream(rules) << first << " 503 for 2\ntokyo/table/" << FormatMmdd(start + 1)
                         << "*tb.htm 404\n";
    ASSERT_TRUE(site.start(root.string(), rules));
    WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() +
             "\r\nTimeOut_Text=5\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\n"
             "count=47\r\nArea 12=True\r\n[Kestrel]\r\nListingBaseUrl=" +
             site.base + "\r\nHandOverWaitMs=2\r\nRetryWaitSeconds=1\r\n");
    const std::string diagnostics = (root / "diagnostics.log").string();
    ::setenv("KESTREL_DIAGNOSTICS", diagnostics.c_str(), 1);
    const int code = RunKestrel();
    ::unsetenv("KESTREL_DIAGNOSTICS");
    ASSERT_EQ(code, 0) << output;

    const std::string diag = ReadFile(diagnostics);
    const std::string url = site.base + first;
    EXPECT_EQ(CountLines(diag, "page retry 1 of 2 in 1000 ms: " + url + ": status 503"), 1) << diag;
    EXPECT_EQ(CountLines(diag, "page retry 2 of 2 in 2000 ms: " + url + ": status 503"), 1) << diag;
    EXPECT_EQ(CountLines(diag, "page retry"), 2) << diag;
    EXPECT_TRUE(Exists(
        (host() / "Cache" / "tokyo" / ("kestrel" + FormatMmdd(start) + "01tb.htm")).string()));
    // The host's log: the run's lines and day 1's failure, nothing of the retries.
    const std::string log = Log();
    EXPECT_EQ(CountLines(log, "ダウンロード失敗"), 1) << log;
    EXPECT_EQ(CountLines(log, "retry"), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Pages, StopE2ETest,
                         ::testing::Values(StopCase{"Stalled", "stall 60000"},
                                           // a byte every 2 s: no transfer is ever idle
                                           StopCase{"Trickling", "trickle 1 2000"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
