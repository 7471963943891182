// Pages that fail for a passing reason are tried again by their worker after a growing wait; the
// last try is what the page's report judges. On simulated time with real worker threads.
#include <gtest/gtest.h>

#include <algorithm>

#include "download/download_listings.h"
#include "download/download_workers.h"
#include "download/http_get.h"
#include "stage_fixture.h"

namespace kestrel::testing {
namespace {

using platform::HttpOutcome;
using platform::HttpResult;

std::string Url(int day, int slot) {
    return std::string(StageFixture::kBase) + "tokyo/table/" + FormatMmdd(kWindowStart + day) +
           kSlots[slot] + "tb.htm";
}

std::vector<std::string> Urls(int first, int last) {
    std::vector<std::string> out;
    for (int d = first; d <= last; ++d) {
        for (int s = 0; s < 9; ++s) out.push_back(Url(d, s));
    }
    return out;
}

HttpResult Result(HttpOutcome outcome, int status = 0, bool connectionFault = false,
                  bool protocolError = false) {
    HttpResult r;
    r.outcome = outcome;
    r.status = status;
    r.connectionFault = connectionFault;
    r.protocolError = protocolError;
    r.error = "words";
    return r;
}

TEST(PassingFault, IsAServerErrorOrOverloadABrokenConnectionOrTheIdleTimeOut) {
    struct Case {
        HttpResult result;
        bool cutOffInAll;
        bool passing;
    };
    const Case cases[] = {
        {Result(HttpOutcome::Completed, 200), false, false},
        {Result(HttpOutcome::Completed, 399), false, false},
        {Result(HttpOutcome::Completed, 400), false, false},
        {Result(HttpOutcome::Completed, 403), false, false},
        {Result(HttpOutcome::Completed, 404), false, false},
        {Result(HttpOutcome::Completed, 407), false, false},
        {Result(HttpOutcome::Completed, 408), false, true},
        {Result(HttpOutcome::Completed, 410), false, false},
        {Result(HttpOutcome::Completed, 428), false, false},
        {Result(HttpOutcome::Completed, 429), false, true},
        {Result(HttpOutcome::Completed, 499), false, false},
        {Result(HttpOutcome::Completed, 500), false, true},
        {Result(HttpOutcome::Completed, 503), false, true},
        {Result(HttpOutcome::Completed, 599), false, true},
        {Result(HttpOutcome::Completed, 600), false, false},
        {Result(HttpOutcome::Failed, 0, true), false, true},            // no connection
        {Result(HttpOutcome::Failed, 200, true), false, true},          // reset mid-body
        {Result(HttpOutcome::Failed, 0, false), false, false},          // not http
        {Result(HttpOutcome::Failed, 200, false, true), false, false},  // a bad chunk size
        // The framing decides, whatever else a client says of the connection.
        {Result(HttpOutcome::Failed, 200, true, true), false, false},
        {Result(HttpOutcome::TimedOut, 200), false, true},  // idle
        {Result(HttpOutcome::TimedOut, 200), true, false},  // at its limit in all
        {Result(HttpOutcome::Aborted, 200), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.result.outcome) << " "
                                          << c.result.status << " " << c.cutOffInAll);
        EXPECT_EQ(!PassingFault(c.result, c.cutOffInAll).empty(), c.passing);
    }
}

TEST(WaitBeforeRetry, DoublesForEachTryUpToFiveMinutesAndTakesALongerRetryAfterUpToTwo) {
    struct Case {
        int retry;
        uint64_t firstMs;
        long long retryAfter;
        uint64_t waitMs;
    };
    const Case cases[] = {
        {1, 10000, -1, 10000},
        {2, 10000, -1, 20000},
        {3, 10000, -1, 40000},
        {5, 300000, -1, 300000},  // each wait at most the longest first wait
        {4, 100000, -1, 300000},
        {3, 100000, -1, 300000},
        {2, 100000, -1, 200000},
        {9, 10000, 60, 300000},
        {1, 10000, 5, 10000},
        {2, 10000, 15, 20000},
        {1, 10000, 30, 30000},
        {2, 10000, 30, 30000},
        {1, 10000, 120, 120000},
        {1, 10000, 121, 120000},
        {1, 10000, 1LL << 40, 120000},
        {1, 10000, 0, 10000},
        {1, 0, -1, 0},
        {3, 0, 7, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.retry << " " << c.firstMs << " " << c.retryAfter);
        EXPECT_EQ(WaitBeforeRetry(c.retry, c.firstMs, c.retryAfter), c.waitMs);
    }
}

class RetryTest : public StageFixture {
  protected:
    RetryTest() {
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {kTokyo});
    }
    std::vector<FakeRequest> requestsOf(const std::string& url) {
        std::vector<FakeRequest> out;
        for (const auto& r : http.requests()) {
            if (r.url == url) out.push_back(r);
        }
        std::sort(out.begin(), out.end(),
                  [](const FakeRequest& a, const FakeRequest& b) { return a.startMs < b.startMs; });
        return out;
    }
    // The wait between each try's end and the next one's start.
    std::vector<uint64_t> waitsOf(const std::string& url) {
        const auto tries = requestsOf(url);
        std::vector<uint64_t> waits;
        for (size_t i = 1; i < tries.size(); ++i) {
            waits.push_back(tries[i].startMs - tries[i - 1].endMs);
        }
        return waits;
    }
    bool cached(int day, int slot) const { return Exists(cachePath("tokyo", FileName(day, slot))); }
    std::string cachePathOf(int day, int slot) const {
        return dataDir + "\\Cache\\tokyo\\" + FileName(day, slot);
    }
    int failureLines() {
        int n = 0;
        for (const auto& line : logLines()) n += line.find("ダウンロード失敗") != std::string::npos;
        return n;
    }
};

struct PassingCase {
    const char* name;
    FakePage fault;
};

class PassingFaultTest : public RetryTest, public ::testing::WithParamInterface<PassingCase> {};

// Day 3's third page (handed over at 58 s) fails twice, then comes whole.
TEST_P(PassingFaultTest, APageThatFailsTwiceIsFetchedOnItsThirdTryAndTheAreaGoesOn) {
    const FakePage& fault = GetParam().fault;
    http.script(Url(3, 2), {fault, fault, FakePage{}});
    run(DownloadListings);

    EXPECT_EQ(requestsOf(Url(3, 2)).size(), 3u);
    EXPECT_EQ(waitsOf(Url(3, 2)), (std::vector<uint64_t>{10000, 20000}));
    EXPECT_TRUE(cached(3, 2));
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    EXPECT_TRUE(form.State().FetchedPages.contains(cachePathOf(3, 2)));
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + 28);
    EXPECT_EQ(failureLines(), 0);
    // The bytes kept for the parse stage are those of the last try alone, as in the cache.
    std::string held;
    ASSERT_TRUE(form.State().FetchedBytes.take(cachePathOf(3, 2), held));
    EXPECT_EQ(held, ReadFile(cachePath("tokyo", FileName(3, 2))));

    // The hand-overs keep their pace, and the waiting worker is given nothing meanwhile.
    std::vector<FakeRequest> firsts;
    for (const std::string& url : Urls(0, 28)) firsts.push_back(requestsOf(url).front());
    for (size_t i = 0; i < firsts.size(); ++i) {
        EXPECT_EQ(firsts[i].startMs, i * 2000) << firsts[i].url;
    }
    const auto tries = requestsOf(Url(3, 2));
    for (const auto& r : http.requests()) {
        if (r.thread == tries[0].thread && r.url != Url(3, 2)) {
            EXPECT_TRUE(r.startMs < tries[0].startMs || r.startMs >= tries[2].endMs) << r.url;
        }
    }
}

// The same faults with Retries=0: one request, and the page ends its area after its day.
TEST_P(PassingFaultTest, WithNoRetriesThePageFailsAtOnceAndEndsItsArea) {
    config.set("Kestrel", "Retries", "0");
    const FakePage& fault = GetParam().fault;
    http.script(Url(3, 2), {fault, FakePage{}});
    run(DownloadListings);

    EXPECT_EQ(requestsOf(Url(3, 2)).size(), 1u);
    EXPECT_FALSE(cached(3, 2));
    const bool late = std::string(GetParam().name) == "TimeOut";
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + (late ? 6 : 3));
    std::vector<std::string> started;
    for (const auto& r : http.requests()) started.push_back(r.url);
    std::sort(started.begin(), started.end());
    auto expected = Urls(0, 3);
    std::sort(expected.begin(), expected.end());
    if (late) {
        // Reported 60 s late, while day 6 is walked: days 4 to 6 went out too.
        EXPECT_EQ(started.size(), 7u * 9u);
    } else {
        EXPECT_EQ(started, expected);
    }
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "ケストレル 1月1日(土)～1月29日(土)ダウンロード開始",
                              "olm.log: 1月4日(火)ダウンロード失敗(kestrel010407tb.htm) (C.ERROR)",
                              std::string("ケストレル 1月1日(土)～1月") +
                                  (late ? "7日(金)" : "4日(火)") + "ダウンロード終了"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, PassingFaultTest,
                         ::testing::Values(PassingCase{"Status503", FakePage::Bytes(1000, 503)},
                                           PassingCase{"Status500", FakePage::Bytes(100, 500)},
                                           PassingCase{"Status599", FakePage::Bytes(100, 599)},
                                           PassingCase{"Status408", FakePage::Bytes(100, 408)},
                                           PassingCase{"Status429", FakePage::Bytes(100, 429)},
                                           PassingCase{"NoConnection", FakePage::BrokenAfter(0)},
                                           PassingCase{"ResetMidBody", FakePage::BrokenAfter(1000)},
                                           PassingCase{"TimeOut", FakePage::StallAfter(200)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three failures with waits of 1 s and 2 s, all within the page's day: it is reported failed
// once, and the area ends after that day.
TEST_F(RetryTest, APageThatFailsEveryTryIsReportedFailedOnceAndEndsItsAreaAfterItsDay) {
    config.set("Kestrel", "RetryWaitSeconds", "1");
    http.script(Url(3, 2), FakePage::Bytes(1000, 503));
    run(DownloadListings);

    EXPECT_EQ(requestsOf(Url(3, 2)).size(), 3u);
    EXPECT_EQ(waitsOf(Url(3, 2)), (std::vector<uint64_t>{1000, 2000}));
    EXPECT_FALSE(cached(3, 2));
    auto expected = Urls(0, 3);
    expected.push_back(Url(3, 2));
    expected.push_back(Url(3, 2));
    auto urls = http.urls();
    std::sort(urls.begin(), urls.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(urls, expected);
    EXPECT_EQ(form.State().FetchedPages.size(), 4u * 9u - 1u);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "ケストレル 1月1日(土)～1月29日(土)ダウンロード開始",
                              "olm.log: 1月4日(火)ダウンロード失敗(kestrel010407tb.htm) (C.ERROR)",
                              "ケストレル 1月1日(土)～1月4日(火)ダウンロード終了"}));
}

struct FinalCase {
    const char* name;
    FakePage page;
    bool fetched;
    const char* timeOut = "60";
    int endDay = 3;  // of the area's walk: a report that comes late ends a later day
};

class FinalOutcomeTest : public RetryTest, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(FinalOutcomeTest, IsRequestedOnceAndJudgedAtOnce) {
    const FinalCase& c = GetParam();
    config.set("TSetup", "TimeOut_Text", c.timeOut);
    http.script(Url(3, 2), {c.page, FakePage{}});
    run(DownloadListings);

    EXPECT_EQ(requestsOf(Url(3, 2)).size(), 1u);
    EXPECT_EQ(cached(3, 2), c.fetched);
    EXPECT_EQ(failureLines(), c.fetched ? 0 : 1);
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + (c.fetched ? 28 : c.endDay));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FinalOutcomeTest,
    ::testing::Values(FinalCase{"NotFound", FakePage::Bytes(50, 404), false},
                      FinalCase{"Gone", FakePage::Bytes(50, 410), false},
                      FinalCase{"Forbidden", FakePage::Bytes(2000, 403), false},
                      FinalCase{"BadRequest", FakePage::Bytes(50, 400), false},
                      // A Retry-After on a refusal changes nothing.
                      FinalCase{"NotFoundWithRetryAfter", FakePage::Busy(404, 5), false},
                      FinalCase{"Short", FakePage::Bytes(299), false},
                      FinalCase{"Empty", FakePage::Bytes(0), false},
                      FinalCase{"Refused", FakePage::Refused(), false},
                      // Part of the page, then a chunk size that is no number: the part is gone.
                      FinalCase{"BrokenFraming", FakePage::BrokenFraming(3000), false},
                      FinalCase{"TooLarge", FakePage::Bytes(kMaxPageBytes + 1), false},
                      // One byte every 5 s: cut off at its limit in all (2 minutes), not idle.
                      // Reported at 178 s, while day 9 is walked.
                      FinalCase{"CutOffInAll", FakePage::Drip(400, 1, 5000), false, "10", 9},
                      FinalCase{"Whole", FakePage::Bytes(1000), true},
                      FinalCase{"Status399", FakePage::Bytes(1000, 399), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct RetryAfterCase {
    const char* name;
    FakePage busy;
    std::vector<uint64_t> waits;
};

class RetryAfterTest : public RetryTest, public ::testing::WithParamInterface<RetryAfterCase> {};

TEST_P(RetryAfterTest, ALongerRetryAfterIsWaitedForUpToTwoMinutes) {
    const RetryAfterCase& c = GetParam();
    http.script(Url(0, 0), {c.busy, c.busy, FakePage{}});
    run(DownloadListings);

    EXPECT_EQ(waitsOf(Url(0, 0)), c.waits);
    EXPECT_TRUE(cached(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RetryAfterTest,
    ::testing::Values(RetryAfterTest::ParamType{"Shorter", FakePage::Busy(503, 5), {10000, 20000}},
                      RetryAfterTest::ParamType{"Between", FakePage::Busy(503, 15), {15000, 20000}},
                      RetryAfterTest::ParamType{"Longer", FakePage::Busy(429, 30), {30000, 30000}},
                      RetryAfterTest::ParamType{
                          "Capped", FakePage::Busy(503, 500), {120000, 120000}},
                      RetryAfterTest::ParamType{"Zero", FakePage::Busy(503, 0), {10000, 20000}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaitSettingsCase {
    const char *name, *retries, *firstSeconds;
    std::vector<uint64_t> waits;
};

class RetryWaitSettingsTest : public RetryTest,
                              public ::testing::WithParamInterface<WaitSettingsCase> {};

TEST_P(RetryWaitSettingsTest, RetriesAndTheirWaitComeFromTheSettings) {
    config.set("Kestrel", "Retries", GetParam().retries);
    config.set("Kestrel", "RetryWaitSeconds", GetParam().firstSeconds);
    http.script(Url(0, 0), FakePage::Bytes(1000, 500));
    run(DownloadListings);
    EXPECT_EQ(waitsOf(Url(0, 0)), GetParam().waits);
}

// At the settings' maxima no wait is longer than the longest first wait: a dead site holds a
// page 25 minutes, not hours.
INSTANTIATE_TEST_SUITE_P(
    Waits, RetryWaitSettingsTest,
    ::testing::Values(
        WaitSettingsCase{"Doubled", "4", "3", {3000, 6000, 12000, 24000}},
        WaitSettingsCase{"AtTheMaxima", "5", "300", {300000, 300000, 300000, 300000, 300000}},
        WaitSettingsCase{"CappedOnTheWay", "5", "100", {100000, 200000, 300000, 300000, 300000}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    void (TFormDLL::*press)();
};

class EndDuringWaitTest : public RetryTest, public ::testing::WithParamInterface<EndCase> {};

// The first page waits to be tried again from 0 to 10 s; Stop (or closing the window) at 5.5 s.
TEST_P(EndDuringWaitTest, EndsTheWaitAtOnceAndThePageFails) {
    http.script(Url(0, 0), {FakePage::Bytes(1000, 503), FakePage{}});
    time.at(VirtualTime::kStartTick + 5500, [this] { (form.*GetParam().press)(); });
    run(DownloadListings);

    EXPECT_EQ(requestsOf(Url(0, 0)).size(), 1u);
    EXPECT_EQ(time.elapsedMs(), 5500u);
    EXPECT_FALSE(cached(0, 0));
    EXPECT_FALSE(form.State().FetchedPages.contains(cachePathOf(0, 0)));
    EXPECT_EQ(failureLines(), 1);
    for (const auto& w : WorkersOf(form.State())) EXPECT_TRUE(w->Idle);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndDuringWaitTest,
                         ::testing::Values(EndCase{"Stop", &TFormDLL::ButtonStopClick},
                                           EndCase{"WindowClosed", &TFormDLL::FormClose}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RetryTest, NoErrorPageStaysInTheCacheWhileItsWorkerWaits) {
    http.script(Url(0, 0), {FakePage::Bytes(5000, 503), FakePage{}});
    bool cachedDuringWait = true;
    time.at(VirtualTime::kStartTick + 5000, [&] { cachedDuringWait = cached(0, 0); });
    run(DownloadListings);
    EXPECT_FALSE(cachedDuringWait);
    EXPECT_EQ(ReadFile(cachePath("tokyo", FileName(0, 0))), std::string(1000, 'x'));
}

// Skip at 3 s passes over the rest of day 0; the first page's retry at 10 s still goes out and
// its page counts.
TEST_F(RetryTest, SkipDoesNotCancelTheRetriesOfAPageInFlight) {
    http.script(Url(0, 0), {FakePage::Bytes(1000, 503), FakePage{}});
    time.at(VirtualTime::kStartTick + 3000, [this] { form.ButtonSkipClick(); });
    run(DownloadListings);

    const auto tries = requestsOf(Url(0, 0));
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[1].startMs, 10000u);
    EXPECT_TRUE(cached(0, 0));
    EXPECT_TRUE(form.State().FetchedPages.contains(cachePathOf(0, 0)));
    EXPECT_TRUE(requestsOf(Url(0, 8)).empty());
    EXPECT_EQ(form.State().WindowEnds[kTokyo], kWindowStart + 28);
    EXPECT_EQ(failureLines(), 0);
}

// Pause from 1.5 s to 60 s holds the hand-overs, not the worker waiting to try again.
TEST_F(RetryTest, PauseHoldsNoWaitingWorkerLongerThanItsWait) {
    http.script(Url(0, 0), {FakePage::Bytes(1000, 503), FakePage{}});
    bool reportedDuringPause = false;
    time.at(VirtualTime::kStartTick + 1500, [this] { form.ButtonPauseClick(); });
    time.at(VirtualTime::kStartTick + 59000,
            [&] { reportedDuringPause = form.State().FetchedPages.contains(cachePathOf(0, 0)); });
    time.at(VirtualTime::kStartTick + 60000, [this] { form.ButtonPlayClick(); });
    run(DownloadListings);

    const auto tries = requestsOf(Url(0, 0));
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[1].startMs, 10000u);
    EXPECT_TRUE(reportedDuringPause);
    ASSERT_EQ(requestsOf(Url(0, 1)).size(), 1u);
    EXPECT_EQ(requestsOf(Url(0, 1))[0].startMs, 60000u);
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
}

// With all six workers waiting to try again, the stage waits for a free one as for busy ones.
TEST_F(RetryTest, WorkersWaitingToTryAgainAreBusyForTheHandOver) {
    config.set("Kestrel", "RetryWaitSeconds", "20");
    for (int s = 0; s < 6; ++s) http.script(Url(0, s), {FakePage::Bytes(1000, 503), FakePage{}});
    run(DownloadListings);

    // Pages 0 to 5 from 0 to 10 s, each tried again 20 s later: worker 0 is free at 20 s.
    ASSERT_EQ(requestsOf(Url(0, 6)).size(), 1u);
    EXPECT_EQ(requestsOf(Url(0, 6))[0].startMs, 20000u);
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(waitsOf(Url(0, s)), std::vector<uint64_t>{20000});
    }
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
}

}  // namespace
}  // namespace kestrel::testing
