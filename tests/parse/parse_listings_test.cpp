// The parse stage on a real page cache in a temporary folder.
#include "parse/parse_listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "app/form_dll.h"
#include "download/stage_fixture.h"
#include "parse/page_name.h"
#include "platform/posix/posix_path.h"
#include "slot_page.h"
#include "support/fakes.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

TEST(PageName, DecodesDateAndSlotAgainstTheWindowStart) {
    const TDateTime windowStart = EncodeDate(2004, 12, 25);  // a Saturday
    struct Case {
        const char* name;
        TDateTime date;
        int slot;
    };
    const Case cases[] = {
        {"kestrel010507tb.htm", EncodeDate(2005, 1, 5), 7},
        {"kestrel122623tb.htm", EncodeDate(2004, 12, 26), 23},
        {"kestrel122501tb.htm", EncodeDate(2004, 12, 25), 1},
        {"kestrel122401tb.htm", EncodeDate(2005, 12, 24), 1},  // before the window: next year
        {"KESTREL0122xxTB.HTM", EncodeDate(2005, 1, 22), 1},   // slot not a number: 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDateSlot r = DecodePageName(c.name, windowStart);
        EXPECT_EQ(r.PageDate, c.date);
        EXPECT_EQ(r.SlotHour, c.slot);
    }
    EXPECT_THROW(DecodePageName("kestrel023001tb.htm", windowStart), ConvertError);
}

TEST(PageName, MatchesCachePageNames) {
    EXPECT_TRUE(IsCachePageName("kestrel010507tb.htm"));
    EXPECT_TRUE(IsCachePageName("KESTREL010507TB.HTM"));
    EXPECT_FALSE(IsCachePageName("kestrel01050tb.htm"));
    EXPECT_FALSE(IsCachePageName("kestrel010507tb.html"));
    EXPECT_FALSE(IsCachePageName("other0010507tb.htm"));
}

// A cache with the fixture page under two names, and a tokyo page that is not fetched.
class ParseStageTest : public ::testing::Test {
  protected:
    ParseStageTest() {
        root = tmp.path();
        proc.program = platform::FromPosixPath(root + "/host/plugin/kestrel");
        proc.temp = platform::FromPosixPath(root + "/tmp/");
        std::filesystem::create_directories(root + "/tmp");
        form.State().DataDir = platform::FromPosixPath(root + "/data");
        form.State().WindowStart = EncodeDate(2004, 12, 25);
        std::string log = platform::FromPosixPath(root + "/olm.log");
        form.LogFile1().SetLogFileName(log);
        form.LogFile1().SetActive(true);
        page = ReadFile(std::string(KESTREL_TEST_DATA) + "/parse/fixtures/listing_page.htm");
    }

    // Puts the fixture page in the cache; `fetched` adds it to this run's pages.
    std::string AddPage(const std::string& area, const std::string& name, bool fetched = true,
                        const std::string& content = "") {
        std::string path = root + "/data/Cache/" + area + "/" + name;
        WriteFile(path, content.empty() ? page : content);
        std::string cachePath = form.State().DataDir + "\\Cache\\" + area + "\\" + name;
        if (fetched) form.State().FetchedPages.push_back(cachePath);
        return cachePath;
    }

    // The records of an area file, as "channel|start|end|title" lines.
    std::vector<std::string> AreaRecords(const std::string& code) {
        ProgrammeTable t(SubTableSettings());
        t.SetPersistentFile(proc.temp + code + ".dat");
        t.Open();
        std::vector<std::string> out;
        for (; !t.AtEnd(); t.MoveNext()) {
            out.push_back(
                t.ReadText("TVChannel") + "|" + FormatIsoDateTime(t.ReadDateTime("StartDateTime")) +
                "|" + FormatIsoDateTime(t.ReadDateTime("EndDateTime")) + "|" + t.ReadText("Title"));
        }
        t.Close();
        return out;
    }
    bool Has(const std::vector<std::string>& records, const std::string& line) {
        return std::find(records.begin(), records.end(), line) != records.end();
    }

    testing::TempFolder tmp;
    std::string root;
    std::string page;
    testing::FixedProcess proc;
    testing::FixedClock clock;
    platform::ScopedServices scope{{.clock = &clock, .process = &proc}};
    testing::RecordingView view;
    TFormDLL form{view};
};

TEST_F(ParseStageTest, FetchedPagesBecomeAreaFiles) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    AddPage("tokyo", "kestrel010504tb.htm");
    AddPage("tokyo", "kestrel010604tb.htm", false);  // from an earlier run: not parsed
    AddPage("chiba", "kestrel010604tb.htm");
    std::filesystem::create_directories(root + "/data/Cache/gunma");  // nothing fetched
    ParseListings(form.Run());

    auto tokyo = AreaRecords("tokyo");
    EXPECT_TRUE(Has(
        tokyo, "ＮＨＫ総合|2005-01-05 04:00:00|2005-01-05 04:30:00|ＮＨＫニュース【ニュース】"));
    for (const std::string& r : tokyo) EXPECT_EQ(r.find("2005-01-06"), std::string::npos) << r;
    auto chiba = AreaRecords("chiba");
    EXPECT_TRUE(Has(
        chiba, "ＮＨＫ総合|2005-01-06 04:00:00|2005-01-06 04:30:00|ＮＨＫニュース【ニュース】"));
    EXPECT_EQ(tokyo.size(), chiba.size());
    EXPECT_TRUE(Exists(root + "/tmp/gunma.dat"));
    EXPECT_TRUE(AreaRecords("gunma").empty());
    EXPECT_FALSE(Exists(root + "/tmp/kestrel.csv"));  // the grid file is gone
    EXPECT_TRUE(Exists(root + "/tmp/kestrel.dat"));   // the work file stays
    ASSERT_FALSE(view.details.empty());
    EXPECT_EQ(view.details.back(), "");
    EXPECT_NE(std::find(view.details.begin(), view.details.end(), "東京解析中..."),
              view.details.end());
}

TEST_F(ParseStageTest, YearsComeFromTheDownloadedWindowNotFromTodayAfterMidnight) {
    // The download ran on Saturday 1 January 2005 (window from 25 December); the parse stage
    // starts after midnight, on the Sunday.
    clock.value = EncodeDate(2005, 1, 2) + EncodeTime(0, 5);
    AddPage("tokyo", "kestrel122704tb.htm");
    ParseListings(form.Run());
    auto tokyo = AreaRecords("tokyo");
    EXPECT_TRUE(Has(
        tokyo, "ＮＨＫ総合|2004-12-27 04:00:00|2004-12-27 04:30:00|ＮＨＫニュース【ニュース】"));
}

TEST_F(ParseStageTest, AValueThatIsNoTimeCostsItsPageOnly) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    std::string bad = page;
    // A memo ending in ")" with no time in front of it.
    const std::string memo = "(～4:30)";
    auto at = bad.find(memo);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, memo.size(), "(再放送)");
    AddPage("tokyo", "kestrel010504tb.htm", true, bad);
    AddPage("tokyo", "kestrel010604tb.htm");
    ParseListings(form.Run());
    auto tokyo = AreaRecords("tokyo");
    EXPECT_TRUE(Has(
        tokyo, "ＮＨＫ総合|2005-01-06 04:00:00|2005-01-06 04:30:00|ＮＨＫニュース【ニュース】"));
    std::string log = ReadFile(root + "/olm.log");
    EXPECT_NE(
        log.find("olm.log: 時刻に変換できない値が渡されました (kestrel010504tb.htm) (C.ERROR)"),
        std::string::npos);
}

// What the run re-read: the time each channel's programmes take on the pages converted whole
// from this run's downloads, kept per area for the build stage.
TEST_F(ParseStageTest, OnlyPagesConvertedWholeInThisRunCoverTheirTime) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    std::string bad = page;
    const std::string memo = "(～4:30)";
    bad.replace(bad.find(memo), memo.size(), "(再放送)");  // the conversion stops part way
    AddPage("tokyo", "kestrel010504tb.htm");
    AddPage("tokyo", "kestrel010604tb.htm", false);  // from an earlier run
    AddPage("tokyo", "kestrel010704tb.htm", true, bad);
    AddPage("chiba", "kestrel010804tb.htm");
    ParseListings(form.Run());

    AreaFlags tokyo{};
    tokyo[12] = true;
    const ChannelSpans spans = form.State().Covered.Of(tokyo);
    const JoinedSpans* nhk = spans.Find("ＮＨＫ総合");
    ASSERT_NE(nhk, nullptr);
    EXPECT_TRUE(nhk->Covers(EncodeDate(2005, 1, 5) + EncodeTime(4, 0)));
    for (const TimeSpan& s : nhk->Spans()) {
        EXPECT_GE(s.start, EncodeDate(2005, 1, 5)) << FormatIsoDateTime(s.start);
        EXPECT_LT(s.end, EncodeDate(2005, 1, 6)) << FormatIsoDateTime(s.end);
    }
    // The numbers the pages' headers show, per area.
    EXPECT_EQ(form.State().ChannelNumbers[12].at("ＮＨＫ総合"), "1");
    EXPECT_EQ(form.State().ChannelNumbers[12].at("テレビ東京"), "12");
    EXPECT_EQ(form.State().ChannelNumbers[10].at("ＮＨＫ総合"), "1");
    AreaFlags chiba{};
    chiba[10] = true;
    ASSERT_NE(form.State().Covered.Of(chiba).Find("ＮＨＫ総合"), nullptr);
    EXPECT_TRUE(form.State()
                    .Covered.Of(chiba)
                    .Find("ＮＨＫ総合")
                    ->Covers(EncodeDate(2005, 1, 8) + EncodeTime(4, 0)));
}

// The real file system, through which a test watches or breaks single calls.
class RealFs : public platform::FileSystem {
  public:
    bool fileExists(const std::string& p) override { return real_.fileExists(p); }
    bool folderExists(const std::string& p) override { return real_.folderExists(p); }
    bool removeFile(const std::string& p) override { return real_.removeFile(p); }
    bool replaceFile(const std::string& a, const std::string& b) override {
        return real_.replaceFile(a, b);
    }
    bool createFolder(const std::string& p) override { return real_.createFolder(p); }
    bool listFolder(const std::string& f, std::vector<platform::DirEntry>& e) override {
        return real_.listFolder(f, e);
    }
    bool readFile(const std::string& p, std::string& data) override {
        return real_.readFile(p, data);
    }
    bool writeFile(const std::string& p, const std::string& d) override {
        return real_.writeFile(p, d);
    }
    bool writeFileDurable(const std::string& p, const std::string& d) override {
        return real_.writeFileDurable(p, d);
    }
    bool appendFile(const std::string& p, const std::string& d) override {
        return real_.appendFile(p, d);
    }
    std::unique_ptr<platform::FileReader> openReader(const std::string& p) override {
        return real_.openReader(p);
    }
    std::unique_ptr<platform::FileWriter> createDurableWriter(const std::string& p) override {
        return real_.createDurableWriter(p);
    }
    std::unique_ptr<platform::FileWriter> createWriter(const std::string& p) override {
        return real_.createWriter(p);
    }

  private:
    platform::FileSystem& real_ = *platform::DefaultServices().fs;
};

// Reading one page fails: as a page too big for memory does, or as a file that cannot be read.
class PageReadFails : public RealFs {
  public:
    PageReadFails(std::string name, bool outOfMemory)
        : name_(std::move(name)), outOfMemory_(outOfMemory) {}
    bool readFile(const std::string& p, std::string& data) override {
        if (ExtractFileName(p) == name_) {
            if (outOfMemory_) throw std::bad_alloc();
            return false;
        }
        return RealFs::readFile(p, data);
    }

  private:
    std::string name_;
    bool outOfMemory_;
};

TEST_F(ParseStageTest, AnyErrorOfOnePageCostsThatPageOnly) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    struct Case {
        bool outOfMemory;
        std::string logged;
    };
    const Case cases[] = {
        {true, "olm.log: メモリが不足しています (kestrel010504tb.htm) (C.ERROR)"},
        {false, "kestrel010504tb.htm を開けません (kestrel010504tb.htm) (C.ERROR)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::filesystem::remove_all(root + "/data");
        form.State().FetchedPages.clear();
        AddPage("tokyo", "kestrel010504tb.htm");
        AddPage("tokyo", "kestrel010604tb.htm");
        PageReadFails fs("kestrel010504tb.htm", c.outOfMemory);
        {
            platform::ScopedServices withFs({.fs = &fs});
            ParseListings(form.Run());
        }
        auto tokyo = AreaRecords("tokyo");
        EXPECT_TRUE(Has(tokyo,
                        "ＮＨＫ総合|2005-01-06 04:00:00|2005-01-06 04:30:00|"
                        "ＮＨＫニュース【ニュース】"));
        for (const std::string& r : tokyo) EXPECT_EQ(r.find("2005-01-05"), std::string::npos);
        EXPECT_NE(ReadFile(root + "/olm.log").find(c.logged), std::string::npos)
            << ReadFile(root + "/olm.log");
    }
}

// Lists folders in name order, so that a test knows which page the stage takes last.
class SortedListing : public RealFs {
  public:
    explicit SortedListing(bool descending = false) : descending_(descending) {}
    bool listFolder(const std::string& f, std::vector<platform::DirEntry>& e) override {
        const bool ok = RealFs::listFolder(f, e);
        std::sort(e.begin(), e.end(), [&](const auto& a, const auto& b) {
            return descending_ ? b.name < a.name : a.name < b.name;
        });
        return ok;
    }

  private:
    bool descending_;
};

// A page without one channel's column, even the area's last one, costs that channel only the
// page's own time: the area file keeps what the other pages listed, and only their time counts
// as re-read.
TEST_F(ParseStageTest, AChannelOnePageLeavesOutKeepsWhatTheOtherPagesListed) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    const listing::Schedule schedule(1);
    const int64_t day = static_cast<int64_t>(EncodeDate(2005, 1, 5));
    const std::string channel = schedule.channels(12)[1];
    AddPage("tokyo", "kestrel010504tb.htm", true,
            listing::SlotPage(schedule, 12, day, 1, "http://127.0.0.1:8642/"));
    AddPage("tokyo", "kestrel010507tb.htm", true,
            listing::SlotPage(schedule, 12, day, 2, "http://127.0.0.1:8642/", 1));
    SortedListing fs;
    {
        platform::ScopedServices withFs({.fs = &fs});
        ParseListings(form.Run());
    }
    size_t kept = 0;
    for (const std::string& r : AreaRecords("tokyo")) kept += r.rfind(channel + "|", 0) == 0;
    EXPECT_GT(kept, 0u) << "the channel's programmes of the 4 o'clock page";
    AreaFlags tokyo{};
    tokyo[12] = true;
    const ChannelSpans spans = form.State().Covered.Of(tokyo);
    ASSERT_NE(spans.Find(channel), nullptr);
    EXPECT_TRUE(spans.Find(channel)->Covers(EncodeDate(2005, 1, 5) + EncodeTime(5, 0)));
    EXPECT_FALSE(spans.Find(channel)->Covers(EncodeDate(2005, 1, 5) + EncodeTime(9, 0)));
    ASSERT_NE(spans.Find(schedule.channels(12)[0]), nullptr);
    EXPECT_TRUE(
        spans.Find(schedule.channels(12)[0])->Covers(EncodeDate(2005, 1, 5) + EncodeTime(9, 0)));

    // The pages in the other order give the same area file, record for record.
    const std::vector<std::string> ascending = AreaRecords("tokyo");
    SortedListing reversed(true);
    {
        platform::ScopedServices withFs({.fs = &reversed});
        ParseListings(form.Run());
    }
    EXPECT_EQ(AreaRecords("tokyo"), ascending);
}

// Counts the page files read.
class PageReads : public RealFs {
  public:
    std::vector<std::string> read;
    bool readFile(const std::string& p, std::string& data) override {
        if (IsCachePageName(ExtractFileName(p))) read.push_back(ExtractFileName(p));
        return RealFs::readFile(p, data);
    }
};

// A page whose bytes the download stage kept is parsed from them, its file never read; the
// others are read from the cache; nothing is held once the stage ends.
TEST_F(ParseStageTest, PagesWhoseBytesAreHeldAreNotReadAgain) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    const std::string heldPage = AddPage("tokyo", "kestrel010504tb.htm");
    AddPage("tokyo", "kestrel010604tb.htm");
    std::string held = page;
    const std::string news = "ＮＨＫニュース";
    ASSERT_NE(held.find(news), std::string::npos);
    held.replace(held.find(news), news.size(), "ＮＨＫ特集");
    form.State().FetchedBytes.keep(heldPage, std::string(held));
    PageReads fs;
    {
        platform::ScopedServices withFs({.fs = &fs});
        ParseListings(form.Run());
    }
    EXPECT_EQ(fs.read, std::vector<std::string>{"kestrel010604tb.htm"});
    const auto tokyo = AreaRecords("tokyo");
    EXPECT_TRUE(
        Has(tokyo, "ＮＨＫ総合|2005-01-05 04:00:00|2005-01-05 04:30:00|ＮＨＫ特集【ニュース】"));
    EXPECT_TRUE(Has(
        tokyo, "ＮＨＫ総合|2005-01-06 04:00:00|2005-01-06 04:30:00|ＮＨＫニュース【ニュース】"));
    EXPECT_EQ(form.State().FetchedBytes.heldBytes(), 0u);
}

// Counts what happens to the grid file.
class GridFileWatch : public RealFs {
  public:
    int written = 0, removed = 0;
    bool writeFile(const std::string& p, const std::string& d) override {
        if (IsGrid(p)) ++written;
        return RealFs::writeFile(p, d);
    }
    std::unique_ptr<platform::FileWriter> createWriter(const std::string& p) override {
        if (IsGrid(p)) ++written;
        return RealFs::createWriter(p);
    }
    bool removeFile(const std::string& p) override {
        if (IsGrid(p)) ++removed;
        return RealFs::removeFile(p);
    }

  private:
    static bool IsGrid(const std::string& p) { return ExtractFileName(p) == "kestrel.csv"; }
};

// The grid goes from page to records in memory: no grid file is written, and one an earlier
// version left is gone when the stage ends.
TEST_F(ParseStageTest, WritesNoGridFileAndRemovesOneLeftBefore) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    AddPage("tokyo", "kestrel010504tb.htm");
    AddPage("tokyo", "kestrel010604tb.htm");
    AddPage("chiba", "kestrel010604tb.htm");
    WriteFile(root + "/tmp/kestrel.csv", "left by an earlier run");
    GridFileWatch fs;
    {
        platform::ScopedServices withFs({.fs = &fs});
        ParseListings(form.Run());
    }
    EXPECT_EQ(fs.written, 0);
    EXPECT_EQ(fs.removed, 1);
    EXPECT_FALSE(Exists(root + "/tmp/kestrel.csv"));
    EXPECT_TRUE(
        Has(AreaRecords("tokyo"),
            "ＮＨＫ総合|2005-01-06 04:00:00|2005-01-06 04:30:00|ＮＨＫニュース【ニュース】"));
    EXPECT_FALSE(AreaRecords("chiba").empty());
    EXPECT_EQ(ReadFile(root + "/olm.log").find("ERROR"), std::string::npos);
}

TEST_F(ParseStageTest, SkipEndsTheWholeStageAndWritesNoAreaFile) {
    clock.value = EncodeDate(2005, 1, 6) + EncodeTime(9, 0);
    AddPage("tokyo", "kestrel010504tb.htm");
    AddPage("tokyo", "kestrel010604tb.htm");
    AddPage("chiba", "kestrel010604tb.htm");
    // Skip pressed while the first page is converted.
    int pumps = 0;
    struct SkipOnPump : platform::Dispatcher {
        TFormDLL* form;
        int* pumps;
        void pump() override {
            if (++*pumps == 50) form->State().SkipFlag = true;
        }
        void waitUntil(uint64_t) override {}
        void invokeAndWait(const std::function<void()>& fn) override { fn(); }
    } dispatcher;
    dispatcher.form = &form;
    dispatcher.pumps = &pumps;
    platform::ScopedServices ui{{.dispatcher = &dispatcher}};
    ParseListings(form.Run());
    EXPECT_TRUE(form.State().SkipFlag);  // left set: the build stage merges nothing
    EXPECT_FALSE(Exists(root + "/tmp/tokyo.dat"));
    EXPECT_FALSE(Exists(root + "/tmp/chiba.dat"));
}

TEST_F(ParseStageTest, MissingCacheEndsAtOnce) {
    ParseListings(form.Run());
    EXPECT_TRUE(std::filesystem::is_empty(root + "/tmp"));
}

}  // namespace
}  // namespace kestrel
