// The area table, the download window and the names of a page.
#include "download/fetch_plan.h"

#include <gtest/gtest.h>

#include <set>

#include "base/area_table.h"
#include "platform/services.h"
#include "support/fakes.h"

namespace kestrel {
namespace {

TEST(FetchPlan, WindowStartsOnTheLastSaturdayStrictlyBeforeToday) {
    struct Case {
        TDateTime today, start;
    };
    const Case cases[] = {
        {EncodeDate(2005, 1, 6) + EncodeTime(23, 59), EncodeDate(2005, 1, 1)},  // Thursday
        {EncodeDate(2005, 1, 8), EncodeDate(2005, 1, 1)},                       // Saturday
        {EncodeDate(2005, 1, 2), EncodeDate(2005, 1, 1)},                       // Sunday
        {EncodeDate(2005, 1, 1) + EncodeTime(0, 1), EncodeDate(2004, 12, 25)},  // Saturday
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 24)},                      // over 29 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatIsoDateTime(c.today));
        EXPECT_EQ(WindowStartOf(c.today), c.start);
        EXPECT_EQ(DayOfWeek(WindowStartOf(c.today)), 7);
    }
}

TEST(FetchPlan, NamesAPageOnTheSiteAndInTheCache) {
    const TDateTime jan5 = EncodeDate(2005, 1, 5);
    EXPECT_EQ(PageAddress("http://127.0.0.1:8642/", "tokyo", jan5, "07"),
              "http://127.0.0.1:8642/tokyo/table/010507tb.htm");
    EXPECT_EQ(CachePath("C:\\Orlimo2", "osaka", jan5, "21"),
              "C:\\Orlimo2\\Cache\\osaka\\kestrel010521tb.htm");
    EXPECT_EQ(CacheFileName(EncodeDate(2005, 12, 31), "23"), "kestrel123123tb.htm");
    EXPECT_EQ(CacheFileName(jan5, "01").size(), 19u);
}

// A file system that creates a folder only inside one that exists, as Windows does.
class StrictFolders : public testing::MemoryFileSystem {
  public:
    bool createFolder(const std::string& p) override {
        const auto cut = LastFolderDelimiter(p);
        const std::string parent = cut == std::string::npos ? std::string() : p.substr(0, cut);
        if (!parent.empty() && !folderExists(parent)) return false;
        return MemoryFileSystem::createFolder(p);
    }
};

TEST(FetchPlan, CreatesEveryMissingFolderOfACachePath) {
    // 表, ソ, 十 and 能 end in the byte of '\\', at the end of a folder name and inside it.
    const char* const dataDirs[] = {
        "C:\\TV\\番組表",
        "C:\\TV\\番組表\\data",
        "C:\\ソ\\十\\能",
        "C:\\表表\\a表b",
        "C:\\plain",
        "C:\\能力\\十字\\ソフト",
        // Written with '/', as Windows takes it too, and with both.
        "C:/TV/番組表/new/deeper",
        "C:\\TV/ソ\\十/data",
    };
    for (const char* dataDir : dataDirs) {
        SCOPED_TRACE(dataDir);
        StrictFolders fs;
        fs.folders.insert("C:");
        platform::ScopedServices scoped({.fs = &fs});
        const std::string folder = CacheFolder(dataDir, "tokyo");
        EXPECT_TRUE(CreateFolders(folder));
        EXPECT_TRUE(fs.folderExists(folder));
        EXPECT_TRUE(fs.folderExists(dataDir));
    }
}

TEST(AreaTable, AreaNameOfMatchesCodesExactly) {
    EXPECT_EQ(AreaNameOf("nawa"), "沖縄");
    EXPECT_EQ(AreaNameOf("hokk"), "北海道");
    EXPECT_EQ(AreaNameOf("tokyo"), "東京");
    EXPECT_EQ(AreaNameOf("Tokyo"), "");
    EXPECT_EQ(AreaNameOf(""), "");
    EXPECT_EQ(AreaNameOf("tokyo "), "");
    std::set<std::string> codes(AreaCodes.begin(), AreaCodes.end());
    EXPECT_EQ(codes.size(), 47u);
    EXPECT_STREQ(AreaCodes[34], "yamagchi");
    EXPECT_STREQ(AreaNames[34], "山口");
    EXPECT_STREQ(SlotCodes[0], "01");
    EXPECT_STREQ(SlotCodes[8], "23");
}

}  // namespace
}  // namespace kestrel
