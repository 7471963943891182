// The run's first activation with the cache upkeep and the download stage, native platform and
// libcurl, against the local listing site started by the test (and through a real proxy).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/form_dll.h"
#include "download/download_listings.h"
#include "download/download_texts.h"
#include "download/download_workers.h"
#include "download/fetch_plan.h"
#include "download/purge_cache.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "platform/posix/posix_services.h"
#include "platform/services.h"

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

TEST_F(DownloadE2ETest, FetchesAnAreaIntoTheCacheAndCountsEveryFaultAsAFailure) {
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
    // The library's default headers only.
    EXPECT_EQ(CountLines(requests, "headers=Accept,Host"), (day + 1) * 9);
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
    // The Stop button, pressed while four pages hang: a message on the UI thread's queue.
    std::thread press([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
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

INSTANTIATE_TEST_SUITE_P(Pages, StopE2ETest,
                         ::testing::Values(StopCase{"Stalled", "stall 60000"},
                                           // a byte every 2 s: no transfer is ever idle
                                           StopCase{"Trickling", "trickle 1 2000"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
