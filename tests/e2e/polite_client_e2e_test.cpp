// What the listing site sees of the native kestrel over several runs: a name on every request,
// conditional requests for the cached pages, and no more asking once it refuses page after page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "base/area_table.h"
#include "base/datetime.h"
#include "child_processes.h"
#include "download/download_texts.h"
#include "download/fetch_plan.h"
#include "platform/services.h"
#include "support/native_host.h"
#include "version.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class PoliteClientE2eTest : public NativeHostTest {
  protected:
    void TearDown() override {
        site.stop();
        NativeHostTest::TearDown();
    }

    // olm.ini with one data set per list of area indexes, and [Kestrel] lines of its own.
    void Ini(const std::vector<std::vector<int>>& dataSets, const std::string& kestrel = "") {
        std::string ini = "[TSetup]\r\nDataDir_Text=" + host().string() +
                          "\r\nTimeOut_Text=20\r\n[TSetup.DataList_Items]\r\nCount=" +
                          std::to_string(dataSets.size()) + "\r\n";
        for (size_t n = 0; n < dataSets.size(); ++n) {
            ini += "[DataSet " + std::to_string(n) + "]\r\ncount=47\r\n";
            for (int a : dataSets[n]) ini += "Area " + std::to_string(a) + "=True\r\n";
        }
        ini += "[Kestrel]\r\nListingBaseUrl=" + site.base + "\r\nHandOverWaitMs=2\r\n" + kestrel;
        WriteIni(ini);
    }

    // The site's requests since the last call.
    std::vector<SiteRequest> NewRequests() {
        std::vector<SiteRequest> all = ParseSiteLog(site.requests());
        std::vector<SiteRequest> out(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return out;
    }

    fs::path CachedPage(int day, const char* slot) const {
        return host() / "Cache" / "tokyo" /
               ("kestrel" + FormatMmdd(windowStart + day) + slot + "tb.htm");
    }
    std::string PagePath(int day, const char* slot) const {
        return "/tokyo/table/" + FormatMmdd(windowStart + day) + slot + "tb.htm";
    }

    ListingSiteProcess site;
    TDateTime windowStart = WindowStartOf(platform::Clk().now());

  private:
    size_t seen_ = 0;
};

std::multiset<std::string> Paths(const std::vector<SiteRequest>& requests) {
    std::multiset<std::string> out;
    for (const SiteRequest& r : requests) out.insert(r.path);
    return out;
}

size_t Bytes(const std::vector<SiteRequest>& requests) {
    size_t n = 0;
    for (const SiteRequest& r : requests) n += r.bytes;
    return n;
}

// A second run over a site that changed nothing moves only the pages the cache upkeep removed
// (the window's last seven days) and leaves the data set file as a run that asks for all.
TEST_F(PoliteClientE2eTest, ASecondRunOverAnUnchangedSiteAsksOnlyWhetherPagesChanged) {
    ASSERT_TRUE(site.start(root.string()));
    Ini({{12}});  // tokyo
    ASSERT_EQ(RunKestrel(), 0) << output;
    const std::vector<SiteRequest> first = NewRequests();
    ASSERT_EQ(first.size(), 261u);
    size_t upkept = 0;  // the bytes of the days whose pages the upkeep removes
    for (const SiteRequest& r : first) {
        EXPECT_EQ(r.agent, "Kestrel/" KESTREL_FILE_VERSION) << r.path;
        EXPECT_EQ(r.since, "-") << r.path;  // nothing was cached
        for (int day = kKeptDays; day < 29; ++day) {
            if (r.path.find("/" + FormatMmdd(windowStart + day)) != std::string::npos) {
                upkept += r.bytes;
            }
        }
    }
    // A copy of the host folder as the first run left it, for the run without conditions.
    const fs::path after = root / "after-first";
    fs::copy(host(), after, fs::copy_options::recursive);

    ASSERT_EQ(RunKestrel(), 0) << output;
    const std::vector<SiteRequest> second = NewRequests();
    EXPECT_EQ(Paths(second), Paths(first));
    std::cout << "body bytes: first run " << Bytes(first) << ", second run " << Bytes(second)
              << ", of the pages the upkeep removed " << upkept << "\n";
    EXPECT_LE(Bytes(second), upkept + Bytes(first) / 20);
    int notModified = 0;
    for (const SiteRequest& r : second) {
        EXPECT_EQ(r.agent, "Kestrel/" KESTREL_FILE_VERSION) << r.path;
        notModified += r.status == 304;
    }
    EXPECT_EQ(notModified, kKeptDays * 9);
    const std::string conditional = ReadBytes(host() / "tvdata0.csv");

    // The same second run, asking for every page in full.
    fs::remove_all(host());
    fs::copy(after, host(), fs::copy_options::recursive);
    Ini({{12}}, "ConditionalGet=False\r\n");
    ASSERT_EQ(RunKestrel(), 0) << output;
    const std::vector<SiteRequest> plain = NewRequests();
    EXPECT_EQ(Paths(plain), Paths(first));
    for (const SiteRequest& r : plain) {
        EXPECT_EQ(r.since, "-") << r.path;
        EXPECT_EQ(r.status, 200) << r.path;
    }
    EXPECT_EQ(ReadBytes(host() / "tvdata0.csv"), conditional);
}

// A page the site changed comes whole with its programmes; a cached page cut since it was
// fetched is asked again in full when the site says it did not change.
TEST_F(PoliteClientE2eTest, AChangedPageAndACutCachedCopyAreFetchedWhole) {
    const std::string rules = (root / "rules").string();
    WriteBytes(rules, "");
    ASSERT_TRUE(site.start(root.string(), rules));
    Ini({{12}}, "UserAgent=\r\n");  // no name at all
    ASSERT_EQ(RunKestrel(), 0) << output;
    for (const SiteRequest& r : NewRequests()) EXPECT_EQ(r.agent, "-") << r.path;

    // Day 3's 13 o'clock page gets a programme of a new title; day 4's 07 o'clock copy is cut.
    std::string changed = ReadBytes(CachedPage(3, "13"));
    // A programme from the middle of the page: the first ones may have begun on the page before.
    const size_t title = changed.find("'><b>", changed.size() / 2);
    ASSERT_NE(title, std::string::npos);
    const size_t titleEnd = changed.find("</b></a>", title);
    changed.replace(title + 5, titleEnd - title - 5, "差し替えの特別番組");
    WriteBytes(root / "changed.htm", changed);
    WriteBytes(rules,
               PagePath(3, "13").substr(1) + " file " + (root / "changed.htm").string() + "\n");
    const std::string whole = ReadBytes(CachedPage(4, "07"));
    fs::resize_file(CachedPage(4, "07"), whole.size() / 2);

    Ini({{12}});
    ASSERT_EQ(RunKestrel(), 0) << output;
    std::map<std::string, std::vector<SiteRequest>> byPath;
    for (const SiteRequest& r : NewRequests()) byPath[r.path].push_back(r);
    ASSERT_EQ(byPath[PagePath(3, "13")].size(), 1u);
    EXPECT_EQ(byPath[PagePath(3, "13")][0].status, 200);
    EXPECT_NE(byPath[PagePath(3, "13")][0].since, "-");
    EXPECT_EQ(ReadBytes(CachedPage(3, "13")), changed);
    EXPECT_NE(ReadBytes(host() / "tvdata0.csv").find("差し替えの特別番組"), std::string::npos);

    const std::vector<SiteRequest>& cut = byPath[PagePath(4, "07")];
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].status, 304);
    EXPECT_EQ(cut[1].status, 200);
    EXPECT_EQ(cut[1].since, "-");
    EXPECT_EQ(ReadBytes(CachedPage(4, "07")), whole);
    // An unchanged page keeps its file, its time the site's.
    EXPECT_EQ(byPath[PagePath(5, "07")].at(0).status, 304);
}

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// A site that refuses every page is asked for at most RefusalLimit + 6 pages (each with its
// tries), says so in olm.log and leaves the data set files as a run that asked for all leaves
// them: every record they had.
TEST_F(PoliteClientE2eTest, ASiteThatRefusesEveryPageIsAskedNoFurther) {
    const std::string rules = (root / "rules").string();
    WriteBytes(rules, "");
    ASSERT_TRUE(site.start(root.string(), rules));
    const std::vector<std::vector<int>> dataSets = {{12, 13, 14}, {0, 1, 2}};  // six areas
    Ini({{12}});
    ASSERT_EQ(RunKestrel(), 0) << output;
    NewRequests();
    const size_t records = LineCount(ReadBytes(host() / "tvdata0.csv"));
    ASSERT_GT(records, 1000u);

    // Without a limit, every area is tried as before: its first day, then it ends.
    WriteBytes(rules, "*/table/*tb.htm 403\n");
    Ini(dataSets, "RefusalLimit=0\r\n");
    ASSERT_EQ(RunKestrel(), 0) << output;
    EXPECT_EQ(NewRequests().size(), 6u * 9u);
    EXPECT_EQ(Log().find(SiteRefusedLine(403)), std::string::npos);
    const std::string before = ReadBytes(host() / "tvdata0.csv");
    EXPECT_EQ(LineCount(before), records);

    struct Case {
        const char* rule;
        int status;
        int limit;
    };
    for (const Case& c : {Case{"403", 403, 12}, Case{"429", 429, 12}, Case{"403", 403, 3}}) {
        SCOPED_TRACE(c.rule + std::string(" limit ") + std::to_string(c.limit));
        fs::remove(host() / "olm.log");
        WriteBytes(rules, std::string("*/table/*tb.htm ") + c.rule + "\n");
        Ini(dataSets, "RetryWaitSeconds=1\r\nRefusalLimit=" + std::to_string(c.limit) + "\r\n");
        const uint64_t start = platform::Clk().tickMs();
        ASSERT_EQ(RunKestrel(), 0) << output;
        const uint64_t ms = platform::Clk().tickMs() - start;
        std::cout << "refused with " << c.rule << ", limit " << c.limit << ": " << ms << " ms\n";
        const std::vector<SiteRequest> asked = NewRequests();
        const std::multiset<std::string> all = Paths(asked);
        const std::set<std::string> pages(all.begin(), all.end());
        EXPECT_LE(pages.size(), static_cast<size_t>(c.limit + 6));
        EXPECT_GE(pages.size(), static_cast<size_t>(c.limit));
        // 429 may pass: each such page had its two tries again; 403 is final.
        EXPECT_EQ(asked.size(), pages.size() * (c.status == 429 ? 3 : 1));
        EXPECT_NE(Log().find(SiteRefusedLine(c.status)), std::string::npos);
        EXPECT_TRUE(ReadBytes(host() / "tvdata0.csv") == before);
    }
}

}  // namespace
}  // namespace kestrel::testing
