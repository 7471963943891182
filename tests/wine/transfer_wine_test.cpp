// kestrel.exe's transfers under Wine (WinHTTP) against the local listing site's slow, endless,
// oversized and cut-off pages, and Stop while every transfer trickles.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>  // std::chrono: <chrono> itself does not build for code page 932

#include "window_test_support.h"

namespace kestrel::testing::wine {
namespace {

using namespace kestrel::ui;

class TransferWineTest : public WindowTest {};

struct FaultCase {
    const char* name;
    const char* rule;  // mode and numbers for the first page of day 0
    bool fetched;
};

class PageFaultTest : public TransferWineTest, public ::testing::WithParamInterface<FaultCase> {};

// A refused page on day 1 ends the area after it, whatever becomes of day 0's first page.
TEST_P(PageFaultTest, ThePageFailsOrArrivesWhole) {
    const FaultCase& c = GetParam();
    const std::string first = "kestrel" + Mmdd(WindowDay(0)) + "01tb.htm";
    startSite({"tokyo/table/" + Mmdd(WindowDay(0)) + "01tb.htm " + c.rule,
               "tokyo/table/" + Mmdd(WindowDay(1)) + "*tb.htm 404"});
    writeConfig(5, 3, "Retries=0\r\n");  // a body cut short is tried again otherwise
    const std::time_t before = std::time(nullptr);
    run = std::make_unique<WineProcess>(std::vector<std::string>{"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(endOfRun(), 0);
    EXPECT_LT(std::time(nullptr) - before, 60);

    const std::vector<std::string> cached = cachedPages();
    EXPECT_EQ(std::count(cached.begin(), cached.end(), first), c.fetched ? 1 : 0);
    EXPECT_EQ(cached.size(), c.fetched ? 9u : 8u);
    // Day 1's pages may have gone out before day 0's failure was reported.
    if (c.fetched) {
        EXPECT_EQ(pageRequests(), 18) << site.requests();
    } else {
        EXPECT_LE(pageRequests(), 18) << site.requests();
    }
    if (c.fetched) {
        const std::string page = ReadFile(folder.host() + "/Cache/tokyo/" + first);
        EXPECT_EQ(page.rfind("<!DOCTYPE", 0), 0u);
        EXPECT_NE(page.find("</html>"), std::string::npos);
    }
    // The failure line of the page, and nothing about why.
    const std::string text = log();
    EXPECT_EQ(CountLines(text, "ダウンロード失敗(" + first + ")"), c.fetched ? 0 : 1) << text;
    if (c.fetched) {
        EXPECT_EQ(CountLines(text, "ダウンロード失敗"), 1) << text;
    }
    for (const char* note : {"kestrel:", "http", "bytes", "cut off", "closed"}) {
        EXPECT_EQ(CountLines(text, note), 0) << note << "\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageFaultTest,
    ::testing::Values(FaultCase{"Huge", "huge 8", false},  // over the 4 MB limit
                      FaultCase{"Endless", "endless", false},
                      FaultCase{"CutShort", "cut", false},  // half the length, a normal close
                      FaultCase{"CutBeforeTheLastChunk", "cutchunked", false},
                      // The slow site: a byte every 0.25 s for 10 s, with a 3 s time-out.
                      FaultCase{"SteadyTrickle", "trickle 1 250 10000", true},
                      FaultCase{"LargeButUnderTheLimit", "huge 3", true},
                      // Heads of 48 KB, under the bound of 64 KB: many lines, or one.
                      FaultCase{"HeadUnderTheBound", "bigheader 48", true},
                      FaultCase{"LineUnderTheBound", "longheader 48", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    bool stopButton;  // Stop pressed, else the window closed by the system
};

class StopWhileTricklingTest : public TransferWineTest,
                               public ::testing::WithParamInterface<StopCase> {};

// Every page comes a byte every 2 s: no transfer ever ends by itself, and no time-out fires.
TEST_P(StopWhileTricklingTest, TheProgramEndsAtOnce) {
    startSite({"tokyo/table/*tb.htm trickle 1 2000"});
    writeConfig(20, 30);
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests() >= 6; }, 30000));
    ::sleep(3);  // every worker has part of its page and waits for more
    const std::time_t pressed = std::time(nullptr);
    if (GetParam().stopButton) {
        ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonStop)}).exitCode, 0);
    } else {
        ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    }
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_LT(std::time(nullptr) - pressed, 10);

    EXPECT_TRUE(cachedPages().empty());
    const std::string text = log();
    EXPECT_EQ(CountLines(text, "停止ボタン押下"), GetParam().stopButton ? 1 : 0) << text;
    EXPECT_EQ(CountLines(text, "ダウンロード終了"), 1);
    EXPECT_EQ(CountLines(text, "--- END ---"), 1);
}

class StopWhileWaitingToTryAgainTest : public TransferWineTest,
                                       public ::testing::WithParamInterface<StopCase> {};

// Every page is refused with 503: each worker waits a minute to try its page again, and the stage
// waits for a free worker.
TEST_P(StopWhileWaitingToTryAgainTest, TheProgramEndsAtOnce) {
    startSite({"tokyo/table/*tb.htm 503"});
    writeConfig(20, 30, "RetryWaitSeconds=60\r\n");
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests() >= 6; }, 30000));
    ::sleep(1);
    const auto pressed = std::chrono::steady_clock::now();
    if (GetParam().stopButton) {
        ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonStop)}).exitCode, 0);
    } else {
        ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    }
    EXPECT_EQ(endOfRun(), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - pressed)
                        .count();
    RecordProperty("press_to_exit_ms", static_cast<int>(ms));
    EXPECT_LT(ms, 10000);

    EXPECT_EQ(pageRequests(), 6) << site.requests();  // no page was tried again
    EXPECT_TRUE(cachedPages().empty());
    const std::string text = log();
    EXPECT_EQ(CountLines(text, "停止ボタン押下"), GetParam().stopButton ? 1 : 0) << text;
    EXPECT_EQ(CountLines(text, "ダウンロード失敗"), 1) << text;
    EXPECT_EQ(CountLines(text, "--- END ---"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, StopWhileWaitingToTryAgainTest,
                         ::testing::Values(StopCase{"StopButton", true},
                                           StopCase{"WindowClosed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Ends, StopWhileTricklingTest,
                         ::testing::Values(StopCase{"StopButton", true},
                                           StopCase{"WindowClosed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing::wine
