// The download workers' own rules for one transfer, on simulated time with the scripted HTTP
// client: the limit on a transfer's length, the limit on a page's size, and how the page file is
// written.
#include "download/http_get.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "download/download_listings.h"
#include "stage_fixture.h"

namespace kestrel::testing {
namespace {

using platform::HttpOutcome;

// Gives the tokyo address of one slot on the window's first day. `slot` is an index from 0 to 8
// and not the code itself: 4 stands for "13".
std::string Url(int slot) {
    static const char* const slots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
    return std::string(StageFixture::kBase) + "tokyo/table/" + FormatMmdd(kWindowStart) +
           slots[slot] + "tb.htm";
}

TEST(TransferLimit, IsTenIdleTimeOutsButAtLeastTwoMinutesAndNoneWithoutATimeOut) {
    struct Case {
        int timeOutMs;
        uint64_t limitMs;
    };
    // Ten times 12000 is exactly the two-minute floor, so 12001 is the first value to pass it,
    // with 120010. The largest int gives 21474836470, more than 32 bits hold, so the
    // multiplication has to be done in 64. Zero and negative time-outs both give 0, no limit.
    const Case cases[] = {
        {0, 0},          {-1, 0},         {1, 120000},     {3000, 120000},
        {12000, 120000}, {12001, 120010}, {60000, 600000}, {0x7FFFFFFF, 21474836470ull},
    };
    for (const Case& c : cases) EXPECT_EQ(TransferLimitMs(c.timeOutMs), c.limitMs) << c.timeOutMs;
}

class HttpGetTest : public StageFixture {
  protected:
    HttpGetTest() {
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {12});  // Tokyo
    }
    // The cache file takes the last part of the address with "kestrel" before it, so deriving it
    // from Url() keeps the page asked for and the file looked at the same.
    std::string pagePath(int slot) const {
        const std::string url = Url(slot);
        return cachePath("tokyo", "kestrel" + url.substr(url.rfind('/') + 1));
    }
    bool cached(int slot) const { return Exists(pagePath(slot)); }
    // Finds the first request recorded for `url`, or nullptr if there was none. http.requests()
    // returns a copy, which is kept in requests_ so that the pointer outlives this call; the next
    // call replaces the copy, and pointers from before must not be used after it.
    const FakeRequest* request(const std::string& url) {
        requests_ = http.requests();
        for (const auto& r : requests_) {
            if (r.url == url) return &r;
        }
        return nullptr;
    }
    bool loggedFailureOf(int slot) {
        const std::string url = Url(slot);
        const std::string name = "kestrel" + url.substr(url.rfind('/') + 1);
        for (const std::string& line : logLines()) {
            if (line.find("ダウンロード失敗(" + name + ")") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<FakeRequest> requests_;
};

struct TrickleCase {
    const char* timeOut;
    HttpOutcome outcome;
    uint64_t endMs;  // after the start
};

class TrickleTest : public HttpGetTest, public ::testing::WithParamInterface<TrickleCase> {};

// One byte every 5 s never lets the idle time-out fire; the transfer's limit ends it.
TEST_P(TrickleTest, IsCutOffAtTheTransfersLimitUnlessThereIsNoTimeOut) {
    const TrickleCase& c = GetParam();
    config.set("TSetup", "TimeOut_Text", c.timeOut);
    // The whole body would take 400 x 5000 = 2000000 ms. With "20" the limit falls at 200000 ms,
    // just when the 40th byte is due: the fake hands that byte over first and times out on the
    // next wait, so the end is still 200000.
    http.script(Url(0), FakePage::Drip(400, 1, 5000));
    run(DownloadListings);

    const FakeRequest* r = request(Url(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, c.outcome);
    EXPECT_EQ(r->endMs - r->startMs, c.endMs);
    const bool fetched = c.outcome == HttpOutcome::Completed;
    EXPECT_EQ(cached(0), fetched);
    EXPECT_EQ(loggedFailureOf(0), !fetched);
}

INSTANTIATE_TEST_SUITE_P(TimeOuts, TrickleTest,
                         ::testing::Values(
                             // Ten times would be 100 s: at least two minutes.
                             TrickleCase{"10", HttpOutcome::TimedOut, 120000},
                             TrickleCase{"20", HttpOutcome::TimedOut, 200000},
                             TrickleCase{"0", HttpOutcome::Completed, 400 * 5000}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and no two may be equal.
                             return "TimeOut" + std::string(info.param.timeOut);
                         });

struct SizeCase {
    const char* name;
    FakePage page;
    bool fetched;
    HttpOutcome outcome;
    uint64_t endMs;
};

class PageSizeTest : public HttpGetTest, public ::testing::WithParamInterface<SizeCase> {};

// The receiver refuses an oversized page by returning false from onData, which the fake reports as
// Aborted; a time limit would give TimedOut. A body sent without a pause takes no virtual time,
// hence the 0 ms of the first two cases.
TEST_P(PageSizeTest, APageOverFourMegabytesIsCutOffDeletedAndLoggedAsAFailure) {
    const SizeCase& c = GetParam();
    http.script(Url(0), c.page);
    run(DownloadListings);

    const FakeRequest* r = request(Url(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, c.outcome);
    EXPECT_EQ(r->endMs - r->startMs, c.endMs);
    EXPECT_EQ(cached(0), c.fetched);
    EXPECT_EQ(loggedFailureOf(0), !c.fetched);
    // Holds because the one fetched case is exactly at the limit; a smaller page added to the list
    // would need its own expected size.
    if (c.fetched) {
        EXPECT_EQ(std::filesystem::file_size(pagePath(0)), kMaxPageBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageSizeTest,
    ::testing::Values(
        SizeCase{"FourMegabytes", FakePage::Bytes(kMaxPageBytes), true, HttpOutcome::Completed, 0},
        SizeCase{"OneByteMore", FakePage::Bytes(kMaxPageBytes + 1), false, HttpOutcome::Aborted, 0},
        // An endless body: refused at the chunk that would pass the limit, the 65th.
        SizeCase{"Endless", FakePage::Drip(1000, 64 * 1024, 10), false, HttpOutcome::Aborted, 650}),
    [](const auto& info) { return std::string(info.param.name); });

// The real file system, counting how the cache files are opened; a writer can be made to fail.
class CountingFs : public HostFolderFs {
  public:
    using HostFolderFs::HostFolderFs;
    std::unique_ptr<platform::FileWriter> createWriter(const std::string& path) override {
        ++writersMade[path];
        auto inner = HostFolderFs::createWriter(path);
        if (!inner || failAfterWrites < 0) return inner;
        return std::make_unique<FailingWriter>(std::move(inner), failAfterWrites);
    }
    bool appendFile(const std::string& path, const std::string& data) override {
        ++opened[path];
        return HostFolderFs::appendFile(path, data);
    }
    bool writeFile(const std::string& path, const std::string& data) override {
        ++opened[path];
        return HostFolderFs::writeFile(path, data);
    }

    std::map<std::string, int> writersMade, opened;
    int failAfterWrites = -1;  // -1: never

  private:
    class FailingWriter : public platform::FileWriter {
      public:
        FailingWriter(std::unique_ptr<platform::FileWriter> inner, int writes)
            : inner_(std::move(inner)), left_(writes) {}
        bool write(std::string_view data) override {
            // With 3, the first three writes reach the file and take left_ down to 0. The fourth
            // is refused without touching inner_ and leaves -1, which finish() turns into a
            // failure; after exactly three writes finish() can still succeed.
            return left_-- > 0 && inner_->write(data);  // a full disk, say
        }
        bool finish() override { return inner_->finish() && left_ >= 0; }

      private:
        std::unique_ptr<platform::FileWriter> inner_;
        int left_;
    };
};

TEST_F(HttpGetTest, APageOfManyChunksIsWrittenThroughOneOpenFile) {
    CountingFs counting(tmp.path() + "/host/olm.ini");
    platform::Services with;
    with.fs = &counting;
    platform::ScopedServices scoped(with);
    http.script(Url(0), FakePage::Drip(200, 100, 10));
    run(DownloadListings);

    ASSERT_TRUE(cached(0));
    EXPECT_EQ(std::filesystem::file_size(pagePath(0)), 20000u);
    // The counts are keyed by the path as the stage spells it, with '\\' below dataDir, so the key
    // is rebuilt that way. A misspelt key would read 0, which only the expected 1 of writersMade
    // would show.
    std::string page = pagePath(0).substr(dataDir.size());
    std::replace(page.begin(), page.end(), '/', '\\');
    page = dataDir + page;
    EXPECT_EQ(counting.writersMade[page], 1);
    EXPECT_EQ(counting.opened[page], 0);
}

TEST_F(HttpGetTest, APageWhoseFileCannotBeWrittenFails) {
    CountingFs counting(tmp.path() + "/host/olm.ini");
    counting.failAfterWrites = 3;
    platform::Services with;
    with.fs = &counting;
    platform::ScopedServices scoped(with);
    // The fourth of five chunks, at 4 x 10 = 40 ms, meets the first refused write. One more is
    // still to come, so the failure has to end the transfer itself and not just show when the file
    // is finished.
    http.script(Url(0), FakePage::Drip(5, 100, 10));
    run(DownloadListings);

    const FakeRequest* r = request(Url(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, HttpOutcome::Aborted);
    EXPECT_EQ(r->endMs - r->startMs, 40u) << "ended at the chunk that could not be written";
    EXPECT_FALSE(cached(0));
    EXPECT_TRUE(loggedFailureOf(0));
}

}  // namespace
}  // namespace kestrel::testing
