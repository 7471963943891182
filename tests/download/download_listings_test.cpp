// The download stage on simulated time with real worker threads and a scripted HTTP client.
#include "download/download_listings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "download/download_workers.h"
#include "stage_fixture.h"

namespace kestrel::testing {
namespace {

using platform::HttpOutcome;

// These numbers serve as area keys in a data set's settings and as indices into
// State().WindowEnds. The late-failure test needs kyoto to be walked before osaka.
constexpr int kKyoto = 24;
constexpr int kOsaka = 27;

// Day counts from 0 at the start of the window and slot is an index into kSlots, not an hour: day
// 2, slot 3 of osaka ends in osaka/table/010310tb.htm.
std::string Url(const std::string& code, int day, int slot) {
    return std::string(StageFixture::kBase) + code + "/table/" + FormatMmdd(kWindowStart + day) +
           kSlots[slot] + "tb.htm";
}

// Every address of `code` for days first..last, in the stage's order.
std::vector<std::string> Urls(const std::string& code, int first, int last) {
    // Both ends are included: days 0 to 28 give 29 * 9 = 261 addresses, the number of pages in a
    // full walk of one area.
    std::vector<std::string> out;
    for (int d = first; d <= last; ++d) {
        for (int s = 0; s < 9; ++s) out.push_back(Url(code, d, s));
    }
    return out;
}

// The form in which a failure within the first seven days shows up in the log; later failures are
// logged as the bare text.
std::string ErrorLine(const std::string& text) { return "olm.log: " + text + " (C.ERROR)"; }

// Written before any page can fail, so it names the full window of 29 days even in tests where the
// end line names an earlier day.
const std::string kStartLine = "ケストレル 1月1日(土)～1月29日(土)ダウンロード開始";

class DownloadListingsTest : public StageFixture {
  protected:
    void oneDataSet(const std::vector<int>& areas) {
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, areas);
    }
    // The path in the host's form, with backslashes, as the stage records it in FetchedPages and
    // FetchedBytes. Checks on the disk go through cachePath instead.
    std::string cachePathOf(const std::string& code, int day, int slot) const {
        return dataDir + "\\Cache\\" + code + "\\" + FileName(day, slot);
    }
    bool cached(const std::string& code, int day, int slot) const {
        return Exists(cachePath(code, FileName(day, slot)));
    }
    // Matches the thread that sent the request against the workers' thread ids. This works after
    // the stage has ended because the state still holds the terminated workers; -1 means that none
    // of them sent it.
    int workerOf(const FakeRequest& r) {
        for (int i = 0; i < kWorkerCount; ++i) {
            if (WorkersOf(form.State())[i]->ThreadId() == r.thread) return i;
        }
        return -1;
    }
    // Requests in the order they started (they are recorded as they end).
    std::vector<FakeRequest> byStart() {
        std::vector<FakeRequest> r = http.requests();
        // The sort is stable, so requests that started in the same millisecond keep the order in
        // which they ended.
        std::stable_sort(r.begin(), r.end(), [](const FakeRequest& a, const FakeRequest& b) {
            return a.startMs < b.startMs;
        });
        return r;
    }
    std::vector<std::string> startedUrls() {
        std::vector<std::string> urls;
        for (const auto& r : byStart()) urls.push_back(r.url);
        return urls;
    }
    // The pointer leads into requests_, which the next call replaces, so use one result before
    // asking for another. If an address was requested more than once, the attempt recorded first
    // is returned.
    const FakeRequest* request(const std::string& url) {
        requests_ = http.requests();
        for (const auto& r : requests_) {
            if (r.url == url) return &r;
        }
        return nullptr;
    }

  private:
    std::vector<FakeRequest> requests_;
};

TEST_F(DownloadListingsTest, FetchesEveryPageOfACoveredAreaInDayAndSlotOrder) {
    form.State().ProxyHost = "proxy.test";
    form.State().ProxyPort = "3128";
    oneDataSet({kTokyo});
    run(DownloadListings);

    // Each page ends before the next is handed over, so the order of recording is also the order
    // of starting. Tests with slow or stalled pages compare startedUrls() instead.
    EXPECT_EQ(http.urls(), Urls("tokyo", 0, 28));
    std::vector<std::string> paths;
    for (int d = 0; d <= 28; ++d) {
        for (int s = 0; s < 9; ++s) paths.push_back(cachePathOf("tokyo", d, s));
    }
    EXPECT_EQ(form.State().FetchedPages, paths);
    EXPECT_EQ(std::filesystem::file_size(cachePath("tokyo", FileName(4, 2))), 1000u);
    for (const auto& r : http.requests()) {
        // Each page ends within its first wait, so worker 0 takes them all.
        EXPECT_EQ(workerOf(r), 0) << r.url;
        EXPECT_EQ(r.proxyHost, "proxy.test");
        EXPECT_EQ(r.proxyPort, "3128");
    }
    // Two waits per hand-over.
    EXPECT_EQ(time.elapsedMs(), 261u * 2000u);

    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              kStartLine, "ケストレル 1月1日(土)～1月29日(土)ダウンロード終了"}));
    ASSERT_EQ(view.positions.size(), 29u);
    // One step per day, and the values fit (day + 1) * 100 / 30 rounded down: day 0 gives 3, day
    // 14 gives 50 and day 28 gives 96, so the bar stops short of 100.
    EXPECT_EQ(view.positions.front(), 3);
    EXPECT_EQ(view.positions[14], 50);
    EXPECT_EQ(view.positions.back(), 96);
    EXPECT_EQ(view.details.front(), "東京  01月01日(土)をダウンロード中...");
    EXPECT_EQ(view.details.back(), "東京  01月29日(土)をダウンロード中...");
    EXPECT_EQ(form.State().WindowStart, kWindowStart);
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + 28);
    for (const auto& w : WorkersOf(form.State())) EXPECT_TRUE(w->Terminated());
}

// The two lists run in parallel: entry i of each belongs to page i, and the test indexes both by
// the length of workers.
struct HandOverCase {
    uint64_t pageMs;
    std::vector<int> workers;  // of the first pages, in hand-over order
    std::vector<uint64_t> at;  // their hand-over times in seconds
};

class HandOverOrderTest : public DownloadListingsTest,
                          public ::testing::WithParamInterface<HandOverCase> {};

// A page of 5 s keeps worker 0 busy until 5 s, so workers 1 and 2 take the pages at 2 and 4 s, and
// at 6 s worker 0 is the first idle one again. Three workers are then enough for the whole walk.
TEST_P(HandOverOrderTest, TakesTheFirstIdleWorkerEveryTwoSeconds) {
    const HandOverCase& c = GetParam();
    oneDataSet({kTokyo});
    http.byDefault(FakePage::Slow(c.pageMs));
    run(DownloadListings);

    const auto started = byStart();
    // Has to stop the test on a mismatch, because the loop below indexes started.
    ASSERT_EQ(started.size(), 261u);
    for (size_t i = 0; i < c.workers.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "page " << i);
        EXPECT_EQ(started[i].url, Url("tokyo", 0, static_cast<int>(i)));
        EXPECT_EQ(workerOf(started[i]), c.workers[i]);
        EXPECT_EQ(started[i].startMs, c.at[i] * 1000);
    }
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    // The stage waits for the last pages before its end line.
    EXPECT_GE(time.elapsedMs(), started.back().startMs + c.pageMs);
}

INSTANTIATE_TEST_SUITE_P(
    PageTimes, HandOverOrderTest,
    ::testing::Values(HandOverCase{5000, {0, 1, 2, 0, 1, 2, 0}, {0, 2, 4, 6, 8, 10, 12}},
                      // All six busy: the stage looks again every second until one reports.
                      HandOverCase{13000, {0, 1, 2, 3, 4, 5, 0, 1}, {0, 2, 4, 6, 8, 10, 13, 15}}),
    [](const auto& info) { return "Page" + std::to_string(info.param.pageMs) + "ms"; });

// Without a wait the six workers are filled at once at 0 s, and the seventh page starts when the
// first of them report at 5 s.
TEST_F(DownloadListingsTest, ZeroHandOverWaitBlocksUntilAWorkerReports) {
    config.set("Kestrel", "HandOverWaitMs", "0");
    oneDataSet({kTokyo});
    http.byDefault(FakePage::Slow(5000));
    run(DownloadListings);

    const auto started = byStart();
    ASSERT_EQ(started.size(), 261u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(started[i].startMs, 0u);
    EXPECT_EQ(started[6].startMs, 5000u);
    // A wait per report or per second, not a spin (which would never let time move on here).
    EXPECT_LT(time.waitCalls(), 261 * 4);
}

// The first walk skips the known page and asks for the other 8 of day 0; the second asks for the
// failed one and then days 1 to 28, which is 8 + 1 + 252 = 261 requests. The second walk reaches
// day 28 although the first had moved the area's end to day 0, so each walk starts with the full
// window.
TEST_F(DownloadListingsTest, PagesFetchedInThisRunAreNotFetchedAgain) {
    config.set("TSetup.DataList_Items", "Count", "2");
    config.dataSet(0, {kTokyo});
    config.dataSet(1, {kTokyo});
    // Known from earlier in the run, in other letter case.
    form.State().FetchedPages.push_back(UpperAscii(cachePathOf("tokyo", 0, 0)));
    // Fails at first (ending the first walk after day 0), then succeeds.
    http.script(Url("tokyo", 0, 1), {FakePage::Bytes(100, 404), FakePage{}});
    run(DownloadListings);

    std::vector<std::string> expected = Urls("tokyo", 0, 0);
    expected.erase(expected.begin());
    expected.push_back(Url("tokyo", 0, 1));  // the second data set tries the failed page again
    const auto rest = Urls("tokyo", 1, 28);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(http.urls(), expected);
    // One entry was put in above and the other 260 pages are added once each; the failed attempt
    // adds none.
    EXPECT_EQ(form.State().FetchedPages.size(), 1u + 261u - 1u);
    EXPECT_TRUE(cached("tokyo", 0, 1));
}

class OnlyMissingTest : public DownloadListingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlyMissingTest, FetchesUncachedPagesAndSaturdayEarlyPagesAgain) {
    const bool onlyMissing = GetParam();
    // The upkeep has left the first 22 days.
    for (int d = 0; d <= 21; ++d) {
        for (int s = 0; s < 9; ++s) WriteFile(cachePath("tokyo", FileName(d, s)), "cached");
    }
    config.set("TSetup", "NotExistsDLL_Checked", onlyMissing ? "True" : "False");
    oneDataSet({kTokyo});
    run(DownloadListings);

    std::vector<std::string> expected;
    if (onlyMissing) {
        // The window starts on a Saturday, so days 0, 7, 14 and 21 are the Saturdays already in
        // the cache. Their slot 1 is fetched although a copy exists, which gives 4 + 7 * 9 = 67
        // requests.
        for (int saturday : {0, 7, 14, 21}) expected.push_back(Url("tokyo", saturday, 1));
        const auto lastWeek = Urls("tokyo", 22, 28);
        expected.insert(expected.end(), lastWeek.begin(), lastWeek.end());
    } else {
        expected = Urls("tokyo", 0, 28);
    }
    EXPECT_EQ(http.urls(), expected);
    // Day 3 is no Saturday: its copy stays untouched when only missing pages are wanted, and is
    // otherwise replaced by the fake site's default page of 1000 bytes.
    EXPECT_EQ(ReadFile(cachePath("tokyo", FileName(3, 4))),
              onlyMissing ? "cached" : std::string(1000, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Setting, OnlyMissingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Set" : "Clear"; });

// The pages after the failed one on the same day are still fetched, then the area stops: osaka
// gets days 0 to 2, or 27 pages. Tokyo, walked before it, keeps its own end.
TEST_F(DownloadListingsTest, AFailedPageEndsItsAreaAfterItsDay) {
    oneDataSet({kTokyo, kOsaka});
    http.script(Url("osaka", 2, 3), FakePage::Bytes(50, 404));
    run(DownloadListings);

    std::vector<std::string> expected = Urls("tokyo", 0, 28);
    const auto osaka = Urls("osaka", 0, 2);
    expected.insert(expected.end(), osaka.begin(), osaka.end());
    EXPECT_EQ(http.urls(), expected);
    EXPECT_FALSE(cached("osaka", 2, 3));
    EXPECT_TRUE(cached("osaka", 2, 4));
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  kStartLine, ErrorLine("1月3日(月)ダウンロード失敗(kestrel010310tb.htm)"),
                  "ケストレル 1月1日(土)～1月3日(月)ダウンロード終了"}));
    // The moved end shortens the bar's scale for the area's later days.
    EXPECT_EQ(form.State().WindowEnds[kOsaka], kWindowStart + 2);
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + 28);
}

struct FailureLogCase {
    const char* name;
    std::vector<std::pair<int, int>> failing;  // day, slot
    int lastDay;                               // the area's last fetched day
    std::vector<std::string> lines;            // between the start and end lines
};

class FailureLogTest : public DownloadListingsTest,
                       public ::testing::WithParamInterface<FailureLogCase> {};

// The form depends on the day's distance from the window start: day 6 is logged as an error and
// day 7 as an ordinary line. A second failure on the same day moves the end no further and adds no
// line.
TEST_P(FailureLogTest, LogsTheFirstFailureOfADayInTheFormOfItsWeek) {
    const FailureLogCase& c = GetParam();
    oneDataSet({kTokyo});
    for (auto [day, slot] : c.failing)
        http.script(Url("tokyo", day, slot), FakePage::Bytes(10, 404));
    run(DownloadListings);

    EXPECT_EQ(http.urls(), Urls("tokyo", 0, c.lastDay));
    auto lines = logLines();
    // Guards the range below, which drops the first and the last line and would be invalid with
    // fewer than two.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), kStartLine);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureLogTest,
                         ::testing::Values(
                             FailureLogCase{
                                 "FirstWeekIsAnError",
                                 {{6, 0}},
                                 6,
                                 {ErrorLine("1月7日(金)ダウンロード失敗(kestrel010701tb.htm)")}},
                             FailureLogCase{"EighthDayIsOrdinary",
                                            {{7, 8}},
                                            7,
                                            {"1月8日(土)ダウンロード失敗(kestrel010823tb.htm)"}},
                             FailureLogCase{"OnlyTheFirstOfADay",
                                            {{9, 2}, {9, 5}},
                                            9,
                                            {"1月10日(月)ダウンロード失敗(kestrel011007tb.htm)"}},
                             FailureLogCase{"LastDayUnmovedIsNotLogged", {{28, 0}}, 28, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Day 1, slot 8 is page 17, handed over at 34 s, and fails at 64 s. Day 3 runs from 54 s to 70 s,
// so pages of day 3 succeed after that and move the end from day 1 to day 3. The walk then stops
// after day 3, and the end line names 4 January although day 1 has a gap.
TEST_F(DownloadListingsTest, ALaterDaysSuccessMovesTheWindowEndForwardAgain) {
    oneDataSet({kOsaka});
    // Day 1's last page fails late, while day 3 is fetched; a day-3 page then succeeds.
    http.script(Url("osaka", 1, 8), [] {
        FakePage p = FakePage::Slow(30000, 50);
        p.status = 404;
        return p;
    }());
    // Day 3, slot 0 is page 27, handed over at 54 s; with 12 s it ends at 66 s, just after the
    // failure at 64 s.
    http.script(Url("osaka", 3, 0), FakePage::Slow(12000));
    run(DownloadListings);

    EXPECT_EQ(http.urls().size(), 36u);  // days 0 to 3
    EXPECT_EQ(form.State().WindowEnds[kOsaka], kWindowStart + 3);
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  kStartLine, ErrorLine("1月2日(日)ダウンロード失敗(kestrel010223tb.htm)"),
                  "ケストレル 1月1日(土)～1月4日(火)ダウンロード終了"}));
}

struct LateFailureCase {
    const char* name;
    FakePage page;
    // Gives the test framework a readable name to print; without it a failing case would be shown
    // as the raw bytes of the struct.
    friend void PrintTo(const LateFailureCase& c, std::ostream* os) { *os << c.name; }
};

class LateFailureTest : public DownloadListingsTest,
                        public ::testing::WithParamInterface<LateFailureCase> {};

// Kyoto's page of day 26, slot 23 (handed over at 484 s) fails after kyoto's last hand-over
// (520 s), while osaka is walked (from 522 s): only kyoto's end moves.
TEST_P(LateFailureTest, AReportOfAnAreaWalkedEarlierLeavesTheNextAreasEnd) {
    config.set("Kestrel", "Retries", "0");  // the time-out's one report comes at 544 s
    oneDataSet({kKyoto, kOsaka});
    http.script(Url("kyoto", 26, 8), GetParam().page);
    run(DownloadListings);

    std::vector<std::string> expected = Urls("kyoto", 0, 28);
    const auto osaka = Urls("osaka", 0, 28);
    expected.insert(expected.end(), osaka.begin(), osaka.end());
    // Compared in order of starting, because the failing page ends long after pages that were
    // handed over later.
    EXPECT_EQ(startedUrls(), expected);
    EXPECT_FALSE(cached("kyoto", 26, 8));
    EXPECT_TRUE(cached("osaka", 28, 8));
    // Logged against kyoto's own end; the end line shows osaka's.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              kStartLine, "1月27日(木)ダウンロード失敗(kestrel012723tb.htm)",
                              "ケストレル 1月1日(土)～1月29日(土)ダウンロード終了"}));
    EXPECT_EQ(form.State().WindowEnds[kKyoto], kWindowStart + 26);
    EXPECT_EQ(form.State().WindowEnds[kOsaka], kWindowStart + 28);
}

INSTANTIATE_TEST_SUITE_P(Reports, LateFailureTest,
                         ::testing::Values(LateFailureCase{"TimeOut",
                                                           FakePage::StallAfter(0)},  // at 544 s
                                           LateFailureCase{"Slow404",
                                                           [] {
                                                               FakePage p = FakePage::Slow(
                                                                   40000, 50);  // at 524 s
                                                               p.status = 404;
                                                               return p;
                                                           }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Page 258 is handed over at 516 s, and with 20 s each these three end between 536 and 540 s. At
// 522 s they are neither cached nor in FetchedPages, so the second walk has to recognise them as
// being in flight; otherwise they would appear twice among the started addresses.
TEST_F(DownloadListingsTest, APageStillBeingFetchedIsNotAskedAgainWhenItsAreaIsWalkedAgain) {
    config.set("TSetup.DataList_Items", "Count", "2");
    config.dataSet(0, {kTokyo});
    config.dataSet(1, {kTokyo});
    // Handed over at 516 to 520 s, still in flight when the second walk passes day 28 (522 s).
    for (int s = 6; s < 9; ++s) http.script(Url("tokyo", 28, s), FakePage::Slow(20000));
    run(DownloadListings);

    EXPECT_EQ(startedUrls(), Urls("tokyo", 0, 28));
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    EXPECT_EQ(ReadFile(cachePath("tokyo", FileName(28, 8))), std::string(1000, 'x'));
}

TEST_F(DownloadListingsTest, CountsAPageOnlyWhenItsTransferCompletedBelow400WithAtLeast300Bytes) {
    struct Case {
        FakePage page;
        bool fetched;
    };
    // Indexed by slot, so the nine cases fill day 0. They sit on both sides of each limit, 299
    // against 300 bytes and 399 against 404, and the broken and stalled pages have enough bytes,
    // so it is the incomplete transfer that rules them out.
    const Case cases[9] = {
        {FakePage::Bytes(299), false},
        {FakePage::Bytes(300), true},
        {FakePage::Bytes(1000, 404), false},
        {FakePage::Bytes(5000, 500), false},   // a large error page
        {FakePage::BrokenAfter(1000), false},  // cut off mid-body
        {FakePage::StallAfter(1000), false},   // timed out mid-body
        {FakePage::Bytes(0), false},
        {FakePage::Bytes(1000, 399), true},
        {FakePage::Bytes(1000), true},
    };
    config.set("Kestrel", "Retries", "0");  // each page's one try is judged
    oneDataSet({kTokyo});
    for (int s = 0; s < 9; ++s) http.script(Url("tokyo", 0, s), cases[s].page);
    run(DownloadListings);

    EXPECT_EQ(startedUrls(), Urls("tokyo", 0, 0));  // the failures end the area after day 0
    std::vector<std::string> fetched;
    for (int s = 0; s < 9; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(cached("tokyo", 0, s), cases[s].fetched);
        if (cases[s].fetched) fetched.push_back(cachePathOf("tokyo", 0, s));
    }
    EXPECT_EQ(form.State().FetchedPages, fetched);
    // The parse stage is given the bytes of each counted page as the cache holds them, and no
    // others.
    for (int s = 0; s < 9; ++s) {
        SCOPED_TRACE(s);
        std::string held;
        // Taking a page's bytes also releases them: after the loop nothing is held any more. For a
        // page that didn't count, take returns false.
        EXPECT_EQ(form.State().FetchedBytes.take(cachePathOf("tokyo", 0, s), held),
                  cases[s].fetched);
        if (cases[s].fetched) {
            EXPECT_EQ(held, ReadFile(cachePath("tokyo", FileName(0, s))));
        }
    }
    EXPECT_EQ(form.State().FetchedBytes.heldBytes(), 0u);
    const FakeRequest* stalled = request(Url("tokyo", 0, 5));
    ASSERT_NE(stalled, nullptr);
    EXPECT_EQ(stalled->outcome, HttpOutcome::TimedOut);
    // This test sets no time-out, so 60 s without data is the default.
    EXPECT_EQ(stalled->endMs - stalled->startMs, 60000u);
}

// With a time-out of 1 s, what counts is the silence since a transfer's own start or last data,
// not its total length. Slot 1 receives five chunks 900 ms apart and completes after 4.5 s, while
// slot 2 stays silent for 1.1 s and is cut off after 1 s.
TEST_F(DownloadListingsTest, EveryTransferHasItsOwnIdleDeadline) {
    config.set("TSetup", "TimeOut_Text", "1");
    config.set("Kestrel", "Retries", "0");  // worker 1 is idle again after its time-out
    oneDataSet({kTokyo});
    http.script(Url("tokyo", 0, 0), FakePage::Slow(900));
    // Worker 0 was parked 1.1 s before this one; its first chunk comes 900 ms in.
    http.script(Url("tokyo", 0, 1), FakePage::Drip(5, 400, 900));
    http.script(Url("tokyo", 0, 2), FakePage::Slow(1100));  // worker 1: nothing for 1.1 s
    // Worker 1 again, after its time-out fired: a stall is still cut off.
    http.script(Url("tokyo", 0, 3), FakePage::StallAfter(500));
    run(DownloadListings);

    struct Expect {
        int slot;
        HttpOutcome outcome;
        uint64_t startMs, endMs;
    };
    const Expect expected[] = {
        {0, HttpOutcome::Completed, 0, 900},     {1, HttpOutcome::Completed, 2000, 6500},
        {2, HttpOutcome::TimedOut, 4000, 5000},  {3, HttpOutcome::TimedOut, 6000, 7000},
        {4, HttpOutcome::Completed, 8000, 8000},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.slot);
        const FakeRequest* r = request(Url("tokyo", 0, e.slot));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->outcome, e.outcome);
        EXPECT_EQ(r->startMs, e.startMs);
        EXPECT_EQ(r->endMs, e.endMs);
    }
    EXPECT_EQ(workerOf(*request(Url("tokyo", 0, 1))), 0);
    EXPECT_EQ(workerOf(*request(Url("tokyo", 0, 3))), 1);
    EXPECT_TRUE(cached("tokyo", 0, 1));
    EXPECT_FALSE(cached("tokyo", 0, 3));
}

// The page is silent for 600 s, ten times the default limit, and still completes. The walk hands
// over its last page at 520 s, so the stage also has to wait for this one before it ends.
TEST_F(DownloadListingsTest, ATimeOutOfZeroMeansNone) {
    config.set("TSetup", "TimeOut_Text", "0");
    oneDataSet({kTokyo});
    http.script(Url("tokyo", 0, 0), FakePage::Slow(600000));
    run(DownloadListings);

    const FakeRequest* r = request(Url("tokyo", 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, HttpOutcome::Completed);
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
}

// Data set 0 does list tokyo, but a Count of 0 keeps it from being read. The workers exist and are
// terminated at the end without having made an HTTP client.
TEST_F(DownloadListingsTest, NoDataSetStillLogsBothLinesAndRunsNoWorker) {
    config.set("TSetup.DataList_Items", "Count", "0");
    config.dataSet(0, {kTokyo});
    run(DownloadListings);

    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(http.clientsMade(), 0);
    EXPECT_TRUE(view.positions.empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              kStartLine, "ケストレル 1月1日(土)～1月29日(土)ダウンロード終了"}));
    for (const auto& w : WorkersOf(form.State())) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Terminated());
    }
}

TEST_F(DownloadListingsTest, ADataSetWithoutAreasFetchesNothing) {
    oneDataSet({});
    run(DownloadListings);
    EXPECT_TRUE(http.requests().empty());
    EXPECT_FALSE(Exists(dataDir + "/Cache"));
}

// Pages start at 0, 2 and 4 s, and the stop at 5.5 s comes before the fourth hand-over at 6 s. The
// three transfers end at once as aborted, so the stage is done well before the 20 s that a page
// takes.
TEST_F(DownloadListingsTest, StopEndsTheStageWithoutWaitingForBusyWorkers) {
    oneDataSet({kTokyo});
    http.byDefault(FakePage::Slow(20000));
    // The Stop button: the flag, and the busy workers told to terminate.
    time.at(VirtualTime::kStartTick + 5500, [this] {
        form.State().StopFlag = true;
        TerminateBusyWorkers(form.State());
    });
    run(DownloadListings);

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.outcome, HttpOutcome::Aborted);
        EXPECT_EQ(r.endMs, 5500u);
    }
    EXPECT_TRUE(form.State().FetchedPages.empty());
    EXPECT_FALSE(cached("tokyo", 0, 0));
    EXPECT_LT(time.elapsedMs(), 20000u);
    EXPECT_EQ(logLines().back(), "ケストレル 1月1日(土)～1月1日(土)ダウンロード終了");
}

// The first page is long done and the stage is in its 30 s wait when the stop arrives. It must
// leave the wait at once, so the elapsed time is exactly 5500 ms.
TEST_F(DownloadListingsTest, StopEndsAHandOverWait) {
    config.set("Kestrel", "HandOverWaitMs", "30000");
    oneDataSet({kTokyo});
    time.at(VirtualTime::kStartTick + 5500, [this] {
        form.State().StopFlag = true;
        TerminateBusyWorkers(form.State());
    });
    run(DownloadListings);

    EXPECT_EQ(http.urls(), std::vector<std::string>{Url("tokyo", 0, 0)});
    EXPECT_EQ(time.elapsedMs(), 5500u);
}

// The setting is cut down to 60 s for a wait, and a hand-over takes two waits, so pages start at
// 0, 120 and 240 s. The stop at 250 s ends the test before a fourth.
TEST_F(DownloadListingsTest, AHandOverWaitLastsAMinuteAtMost) {
    config.set("Kestrel", "HandOverWaitMs", "2147483647");
    oneDataSet({kTokyo});
    time.at(VirtualTime::kStartTick + 250000, [this] {
        form.State().StopFlag = true;
        TerminateBusyWorkers(form.State());
    });
    run(DownloadListings);

    const auto started = byStart();
    ASSERT_EQ(started.size(), 3u);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(started[i].startMs, i * 120000u);
    EXPECT_EQ(time.elapsedMs(), 250000u);
}

TEST_F(DownloadListingsTest, SkipWhileWaitingForAWorkerPassesOverTheRestOfTheDay) {
    oneDataSet({kTokyo});
    http.byDefault(FakePage::Slow(20000));
    // All six are busy from 10 s on; the seventh page waits from 12 s until 20 s.
    time.at(VirtualTime::kStartTick + 15500, [this] { form.State().SkipFlag = true; });
    run(DownloadListings);

    auto urls = http.urls();
    // Sorted because slow pages are recorded as they end, and because the binary search below
    // needs sorted input.
    std::sort(urls.begin(), urls.end());
    for (int s = 6; s < 9; ++s) {
        EXPECT_FALSE(std::binary_search(urls.begin(), urls.end(), Url("tokyo", 0, s))) << s;
    }
    EXPECT_EQ(urls.size(), 261u - 3u);
    // Slot 5 is handed over at 10 s and ends at 30 s, yet it counts. A page reported while the
    // flag is set fails, so the flag must have been cleared by then.
    EXPECT_TRUE(cached("tokyo", 0, 5));
    EXPECT_TRUE(cached("tokyo", 28, 8));
}

// The flag is set at 0.5 s and the page reports at 0.7 s, during the first wait. It counts as
// failed although the transfer itself was complete, the other slots of the day are passed over,
// and the failure on day 0 ends the area.
TEST_F(DownloadListingsTest, APageReportedWhileSkipIsSetFails) {
    oneDataSet({kTokyo});
    http.script(Url("tokyo", 0, 0), FakePage::Slow(700));
    time.at(VirtualTime::kStartTick + 500, [this] { form.State().SkipFlag = true; });
    run(DownloadListings);

    EXPECT_EQ(http.urls(), std::vector<std::string>{Url("tokyo", 0, 0)});
    EXPECT_FALSE(cached("tokyo", 0, 0));
    EXPECT_TRUE(form.State().FetchedPages.empty());
    EXPECT_EQ(logLines()[1], ErrorLine("1月1日(土)ダウンロード失敗(kestrel010101tb.htm)"));
}

// Neither the old copy of 5000 bytes nor the 2000 bytes received before the break may remain, or a
// later stage could take them for a good page.
TEST_F(DownloadListingsTest, RefetchingACachedPageThatFailsLeavesNoCopy) {
    oneDataSet({kTokyo});
    WriteFile(cachePath("tokyo", FileName(0, 0)), std::string(5000, 'c'));
    http.script(Url("tokyo", 0, 0), FakePage::BrokenAfter(2000));
    run(DownloadListings);
    EXPECT_FALSE(cached("tokyo", 0, 0));
}

class ThrowingView : public RecordingView {
  public:
    void setDetail(const std::string& text) override {
        RecordingView::setDetail(text);
        // A detail text is set once per day, so the second one comes at the start of day 1, when
        // the nine pages of day 0 have been handed over. The base class has to record the text
        // first, since the count is taken from its list.
        if (details.size() == 2) throw KestrelError("window gone");
    }
};

// The error must not leave worker threads running: they are terminated before it reaches the
// caller, which cuts off the page that is still in flight.
TEST_F(DownloadListingsTest, AnErrorLeavingTheStageTerminatesTheWorkersFirst) {
    ThrowingView throwing;
    TFormDLL other(throwing);
    other.State().DataDir = dataDir;
    oneDataSet({kTokyo});
    // The stage is called directly on a second form instead of through run(), so the test has to
    // write the settings file and fill in the data folder and the count itself.
    WriteFile(dataDir + "/olm.ini", config.text());
    other.State().DataSetCount = 1;
    // Virtual time has to know how many workers are busy, and here they belong to other and not to
    // the fixture's form. The null check covers entries that hold no worker yet.
    time.setBusyCount([&] {
        int n = 0;
        for (const auto& w : WorkersOf(other.State())) n += w && !w->Idle;
        return n;
    });
    // Handed over at 16 s and silent after 400 bytes, this page is still in flight when the view
    // throws at the start of day 1, so one worker is busy at that moment.
    http.script(Url("tokyo", 0, 8), FakePage::StallAfter(400));

    EXPECT_THROW(DownloadListings(other.Run()), KestrelError);
    for (const auto& w : WorkersOf(other.State())) EXPECT_TRUE(w->Terminated());
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests.back().outcome, HttpOutcome::Aborted);
    EXPECT_FALSE(cached("tokyo", 0, 8));
    // The callback refers to other, a local of this test, so it is removed before other is
    // destroyed.
    time.setBusyCount(nullptr);
}

}  // namespace
}  // namespace kestrel::testing
