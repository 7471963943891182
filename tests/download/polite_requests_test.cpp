// What the workers ask of the site beyond the page's address: their name, and for a cached page
// only whether it changed; and how the stage stops asking a site that refuses page after page.
// On simulated time with the scripted HTTP client, which answers 304 as a site does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "base/area_table.h"
#include "download/download_listings.h"
#include "download/download_texts.h"
#include "download/page_validators.h"
#include "stage_fixture.h"
#include "version.h"

namespace kestrel::testing {
namespace {

constexpr int64_t kModified = 1104537600;  // 2005-01-01 00:00:00 UTC

// `day` counts from the window's first day, and `slot` is the two-digit code itself, not an index.
std::string Url(const std::string& code, int day, const char* slot) {
    return std::string(StageFixture::kBase) + code + "/table/" + FormatMmdd(kWindowStart + day) +
           slot + "tb.htm";
}

// Gives -1 when stat fails, which differs from the time expected here, so a missing file fails the
// comparison.
int64_t ModifiedTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

TEST(PageValidators, ReadBackWhatIsWrittenAndNothingElse) {
    const PageValidators v{kModified, 34567};
    EXPECT_EQ(FormatPageValidators(v),
              "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\nContent-Length: 34567\r\n");
    PageValidators back;
    ASSERT_TRUE(ParsePageValidators(FormatPageValidators(v), back));
    EXPECT_EQ(back.lastModified, kModified);
    EXPECT_EQ(back.length, 34567u);
    // Both lines must be present and complete. The fifth text lacks the closing line break, as a
    // file cut short would, and is turned down although its number reads 5: a length that lost its
    // last digits would look just the same.
    for (const char* text :
         {"", "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\n", "Content-Length: 5\r\n",
          "Last-Modified: yesterday\r\nContent-Length: 5\r\n",
          "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\nContent-Length: 5",
          "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\nContent-Length: -5\r\n"}) {
        EXPECT_FALSE(ParsePageValidators(text, back)) << text;
    }
}

// config and http are public here because the lambdas of the second test reach them through a
// ConditionalGetTest&. That test is a class derived from this one, and C++ refuses it protected
// members through a reference to the base.
class ConditionalGetTest : public StageFixture {
  public:
    // For the cases' own changes to the site and the settings.
    using StageFixture::config;
    using StageFixture::http;

  protected:
    ConditionalGetTest() {
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {12});  // tokyo
        config.set("Kestrel", "HandOverWaitMs", "0");
        config.set("Kestrel", "Retries", "0");
        // The fake answers 304 only for a page that has a Last-Modified, so the default page needs
        // one. With retries off, as set above, a second request for an address within a run is a
        // refetch and not a retry.
        FakePage page = FakePage::Bytes(1000);
        page.lastModified = kModified;
        http.byDefault(page);
    }
    // Runs the stage afresh, as the next run would.
    void runAgain() {
        // The lists in memory are emptied so that what they hold afterwards comes from the new
        // run, while the cached files stay on disk. seen_ has to be taken before the run, as
        // requestsOf() skips that many requests.
        form.State().FetchedPages.clear();
        form.State().FetchedBytes.clear();
        seen_ = http.requests().size();
        run(DownloadListings);
    }
    std::vector<FakeRequest> requestsOf(const std::string& url) {
        std::vector<FakeRequest> out;
        const std::vector<FakeRequest> all = http.requests();
        for (size_t i = seen_; i < all.size(); ++i) {
            if (all[i].url == url) out.push_back(all[i]);
        }
        return out;
    }
    std::string page(int day, const char* slot) const {
        return cachePath("tokyo", "kestrel" + FormatMmdd(kWindowStart + day) + slot + "tb.htm");
    }
    // As the stage names it: the data folder, then '\\' separators.
    std::string backslashed(const std::string& path) const {
        std::string rest = path.substr(dataDir.size());
        std::replace(rest.begin(), rest.end(), '/', '\\');
        return dataDir + rest;
    }

  private:
    size_t seen_ = 0;
};

TEST_F(ConditionalGetTest, AFetchedPageTakesTheSitesTimeAndIsAskedForOnlyIfItChanged) {
    run(DownloadListings);
    ASSERT_EQ(form.State().FetchedPages.size(), 261u);
    for (const FakeRequest& r : http.requests()) {
        EXPECT_EQ(r.userAgent, "Kestrel/" KESTREL_FILE_VERSION);
        EXPECT_EQ(r.ifModifiedSince, -1);
    }
    EXPECT_EQ(ModifiedTime(page(0, "01")), kModified);
    EXPECT_EQ(ReadFile(page(0, "01") + ".head"),
              "Last-Modified: Sat, 01 Jan 2005 00:00:00 GMT\r\nContent-Length: 1000\r\n");

    runAgain();
    const std::vector<FakeRequest> again = requestsOf(Url("tokyo", 0, "01"));
    // The time sent equals the page's Last-Modified, so the fake answers 304 without a body. The
    // 1000 bytes checked below can then only be those of the first run.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].ifModifiedSince, kModified);
    // The cached copy is the page: counted, and its bytes handed on without a new read.
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    EXPECT_TRUE(form.State().FetchedBytes.holds(backslashed(page(0, "01"))));
    EXPECT_EQ(ReadFile(page(0, "01")), std::string(1000, 'x'));
    EXPECT_EQ(ModifiedTime(page(0, "01")), kModified);
}

// What a second run does with one cached page, by what became of it or of the site.
TEST_F(ConditionalGetTest, ASecondRunKeepsReplacesOrRefetchesACachedPage) {
    struct Case {
        const char* name;
        void (*meddle)(ConditionalGetTest&, const std::string& file, const std::string& url);
        std::vector<int64_t> asked;  // each request's If-Modified-Since
        size_t bytes;                // of the cache file after the run; 0: none
    };
    const Case cases[] = {
        {"unchanged",
         [](ConditionalGetTest&, const std::string&, const std::string&) {},
         {kModified},
         1000},
        {"changed on the site",
         [](ConditionalGetTest& t, const std::string&, const std::string& url) {
             // A minute later than the time the request carries, so the fake sends the new body
             // instead of a 304.
             FakePage p = FakePage::Bytes(2000);
             p.lastModified = kModified + 60;
             t.http.script(url, p);
         },
         {kModified},
         2000},
        {"cut in the cache",
         [](ConditionalGetTest&, const std::string& file, const std::string&) {
             // .head still says 1000, so the request is conditional and gets a 304. The copy of
             // 500 bytes does not match that length, and the page is asked for again without a
             // condition.
             std::filesystem::resize_file(file, 500);
         },
         {kModified, -1},
         1000},
        {"cut below 300 bytes",
         [](ConditionalGetTest&, const std::string& file, const std::string&) {
             // File and .head agree on 200 bytes here, so comparing the lengths finds nothing
             // wrong; the copy has to be turned down for its size alone.
             WriteFile(file, std::string(200, 'x'));
             WriteFile(file + ".head", FormatPageValidators({kModified, 200}));
         },
         {kModified, -1},
         1000},
        {"its validators lost",
         [](ConditionalGetTest&, const std::string& file, const std::string&) {
             // The page itself is whole, but without .head there is no time to send, so the first
             // request is already unconditional.
             std::filesystem::remove(file + ".head");
         },
         {-1},
         1000},
        {"refused on the site",
         [](ConditionalGetTest& t, const std::string&, const std::string& url) {
             // A refusal costs the cached copy too: neither the page nor its .head may remain,
             // though both were good before the run.
             t.http.script(url, FakePage::Busy(503, -1));
         },
         {kModified},
         0},
        {"not asked conditionally",
         [](ConditionalGetTest& t, const std::string&, const std::string&) {
             t.config.set("Kestrel", "ConditionalGet", "False");
         },
         {-1},
         1000},
    };
    run(DownloadListings);
    // The cases damage the cache, so the result of one full run is set aside and put back before
    // each of them. The settings are restored as well, since a case may change them.
    const std::string fresh = tmp.path() + "/fresh";
    std::filesystem::copy(dataDir, fresh, std::filesystem::copy_options::recursive);
    const HostConfig plain = config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir);
        std::filesystem::copy(fresh, dataDir, std::filesystem::copy_options::recursive);
        config = plain;
        FakePage first = FakePage::Bytes(1000);
        first.lastModified = kModified;
        // A script stays with its address, so the page or the 503 of an earlier case would answer
        // here again. This must come before meddle(), which may script the address anew.
        http.script(Url("tokyo", 0, "01"), first);
        c.meddle(*this, page(0, "01"), Url("tokyo", 0, "01"));
        runAgain();
        std::vector<int64_t> asked;
        for (const FakeRequest& r : requestsOf(Url("tokyo", 0, "01"))) {
            asked.push_back(r.ifModifiedSince);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Exists(page(0, "01")) ? std::filesystem::file_size(page(0, "01")) : 0, c.bytes);
        EXPECT_EQ(form.State().FetchedPages.contains(backslashed(page(0, "01"))), c.bytes > 0);
        // What the next run would send matches what the file now holds.
        PageValidators v;
        // With conditional requests turned off, the case checks the page but makes no claim about
        // its .head.
        if (c.bytes > 0 && std::string(c.name) != "not asked conditionally") {
            ASSERT_TRUE(ParsePageValidators(ReadFile(page(0, "01") + ".head"), v));
            EXPECT_EQ(v.length, c.bytes);
        } else if (c.bytes == 0) {
            EXPECT_FALSE(Exists(page(0, "01") + ".head"));
        }
    }
}

struct RefusalCase {
    const char* name;
    int status;
    const char* limit;     // nullptr: the default
    bool fetchOnePerArea;  // each area's first day has one page that comes
    // Bounds on the distinct addresses asked, not an exact count. Where the stage stops, `most` is
    // six above the limit: 12 + 6 = 18, and 1 + 6 = 7.
    size_t least, most;    // pages asked
    bool stops;
};

class RefusalTest : public StageFixture, public ::testing::WithParamInterface<RefusalCase> {
  protected:
    // Two data sets of three areas each. An area's first day has nine pages, so a row of 12
    // refusals cannot be reached inside one area and has to be counted on into the next.
    RefusalTest() {
        config.set("TSetup.DataList_Items", "Count", "2");
        config.dataSet(0, {12, 13, 14});
        config.dataSet(1, {0, 1, 2});
        config.set("Kestrel", "HandOverWaitMs", "0");
        config.set("Kestrel", "Retries", "0");
    }
    bool logged(int status) {
        for (const std::string& line : logLines()) {
            if (line == SiteRefusedLine(status)) return true;
        }
        return false;
    }
};

TEST_P(RefusalTest, PagesRefusedInARowEndTheAskingAcrossAreasAndDataSets) {
    const RefusalCase& c = GetParam();
    // Without a limit in the case the setting is left out, and the stage's default has to stop
    // within the same bounds as an explicit 12.
    if (c.limit) config.set("Kestrel", "RefusalLimit", c.limit);
    http.byDefault(FakePage::Bytes(1000, c.status));
    // Slot 13 is the fifth of nine. Asked in order, four refusals follow it in one area and four
    // precede it in the next: a row of 8, short of the limit of 12.
    if (c.fetchOnePerArea) {
        for (int a : {12, 13, 14, 0, 1, 2})
            http.script(Url(AreaCodes[a], 0, "13"), FakePage::Bytes(1000));
    }
    run(DownloadListings);
    // Being a set, it counts an address once however often it was asked.
    std::set<std::string> asked;
    for (const FakeRequest& r : http.requests()) asked.insert(r.url);
    EXPECT_GE(asked.size(), c.least);
    EXPECT_LE(asked.size(), c.most);
    EXPECT_EQ(logged(c.status), c.stops);
    EXPECT_EQ(form.State().SiteRefused, c.stops);
}

// Where nothing stops the stage, the count is exact: six areas times nine slots of the first day
// make 54, for `least` and `most` alike.
INSTANTIATE_TEST_SUITE_P(
    Sites, RefusalTest,
    ::testing::Values(RefusalCase{"Forbidden", 403, nullptr, false, 12, 18, true},
                      RefusalCase{"TooMany", 429, "12", false, 12, 18, true},
                      RefusalCase{"UnavailableOnce", 503, "1", false, 1, 7, true},
                      // No limit: every area's first day is asked, as always.
                      RefusalCase{"NoLimit", 403, "0", false, 54, 54, false},
                      RefusalCase{"NotARefusal", 404, "12", false, 54, 54, false},
                      // A page that comes breaks the row: eight refusals at most follow it.
                      RefusalCase{"BrokenByAPageThatComes", 403, "12", true, 54, 54, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
