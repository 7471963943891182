// Cache upkeep on a real temporary folder.
#include "download/purge_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "app/form_dll.h"
#include "stage_fixture.h"
#include "support/counting_dispatcher.h"
#include "support/fakes.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

// Nothing here creates the cache folder: the constructor only forms its path, and the first touch
// makes it. A test that touches no file therefore runs PurgeCache against a missing folder.
class PurgeCacheTest : public ::testing::Test {
  protected:
    PurgeCacheTest() : services(Services()), form(view) {
        form.State().DataDir = tmp.path() + "/host";
        cache = tmp.path() + "/host/Cache";
    }
    platform::Services Services() {
        platform::Services s;
        s.clock = &clock;
        s.dispatcher = &pump;
        return s;
    }
    void touch(const std::string& relative) { WriteFile(cache + "/" + relative, "page"); }
    // Every file under the cache folder, as paths relative to it.
    std::set<std::string> files() const {
        std::set<std::string> out;
        // The directory iterator throws on a missing folder, so a cache that was never made is
        // answered as an empty set.
        if (!fs::exists(cache)) return out;
        // The walk is recursive and takes in hidden names, so a survivor is seen wherever it lies.
        // Folders are left out, so whether an emptied area folder stays is not checked.
        for (const auto& e : fs::recursive_directory_iterator(cache)) {
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), cache).string());
        }
        return out;
    }

    // The order of these members matters. They are built from the top down: services takes the
    // addresses of clock and pump, and form is built on view. They are destroyed in reverse, so
    // form goes before what it uses.
    TempFolder tmp;
    FixedClock clock;
    CountingDispatcher pump;
    platform::ScopedServices services;
    RecordingView view;
    TFormDLL form;
    std::string cache;
};

struct KeepCase {
    const char* name;
    TDateTime today;
    std::vector<std::string> kept;     // mmdd of pages that stay
    std::vector<std::string> removed;  // mmdd of pages that go
};

class KeepWindowTest : public PurgeCacheTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepWindowTest, KeepsTheFirst22DaysOfTheWindowByMonthAndDay) {
    const KeepCase& c = GetParam();
    // The half past nine is a fraction of a day added to the date; it must not shift the window.
    clock.value = c.today + EncodeTime(9, 30);
    // "kestrel" is seven characters long, so the mmdd lands on characters 8 to 11 of the file
    // name.
    for (const auto& d : c.kept) touch("tokyo/kestrel" + d + "07tb.htm");
    for (const auto& d : c.removed) touch("osaka/kestrel" + d + "23tb.htm");
    PurgeCache(form.Run());

    std::set<std::string> expected;
    for (const auto& d : c.kept) expected.insert("tokyo/kestrel" + d + "07tb.htm");
    EXPECT_EQ(files(), expected);
    // The upkeep is expected to show nothing in the window, even while it deletes.
    EXPECT_TRUE(view.positions.empty());
    EXPECT_TRUE(view.details.empty());
}

// The window begins on the Saturday before today. For Thursday 6 January that is the 1st, so 0122
// is the 22nd day and stays, while 0123 goes. A Saturday counts a full week back: 31 December
// gives 1224, and 21 days later is 0114, the last to stay.
INSTANTIATE_TEST_SUITE_P(
    Days, KeepWindowTest,
    ::testing::Values(
        KeepCase{
            "Thursday", EncodeDate(2005, 1, 6), {"0101", "0108", "0122"}, {"0123", "1231", "0129"}},
        KeepCase{"SaturdayLooksBackAWeek",
                 EncodeDate(2005, 1, 8),
                 {"0101", "0108", "0122"},
                 {"0123", "0129"}},
        KeepCase{"Sunday", EncodeDate(2005, 1, 2), {"0101", "0122"}, {"0123", "1231"}},
        KeepCase{"AcrossTheYearEnd",
                 EncodeDate(2005, 12, 31),
                 {"1224", "1231", "0101", "0114"},
                 {"1223", "0115", "0128"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurgeCacheTest, JudgesEveryFileOnlyByCharacters8To11OfItsName) {
    clock.value = EncodeDate(2005, 1, 6);
    // Characters 8 to 11 read 0105, 0105, 0110 and 0111 here, within 0101 to 0122.
    const std::vector<std::string> kept = {
        "tokyo/kestrel010523tb.htm",
        "tokyo/readme_0105.txt",  // a foreign file that happens to spell a kept date
        "tokyo/.hidden0110xx",    // hidden files are examined too
        "tokyo/keep-ro0111tb.htm",
    };
    const std::vector<std::string> removed = {
        "tokyo/a.htm",                // shorter than 8 characters
        "tokyo/kestrel",              // exactly 7
        "tokyo/kestrelAB0501tb.htm",  // not digits
        "tokyo/.hidden2301tb.htm",
        "tokyo/kestrel01",  // two characters where four are read
    };
    for (const auto& f : kept) touch(f);
    for (const auto& f : removed) touch(f);
    // 1231 is outside the window, so only the read-only mode keeps this file. POSIX lets a
    // read-only file be unlinked from a writable folder, so the refusal has to come from a check
    // of the file's own mode. The file is written before its mode is changed.
    touch("tokyo/stale-ro1231tb.htm");
    ::chmod((cache + "/tokyo/stale-ro1231tb.htm").c_str(), 0444);  // cannot go: stays
    ::chmod((cache + "/tokyo/keep-ro0111tb.htm").c_str(), 0444);
    PurgeCache(form.Run());

    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("tokyo/stale-ro1231tb.htm");
    EXPECT_EQ(files(), expected);
}

TEST_F(PurgeCacheTest, EntersNeitherHiddenAreaFoldersNorSubFoldersAndLeavesPlainFiles) {
    // On this day 1231 is due to go, so a file below that survives was never judged by its name.
    clock.value = EncodeDate(2005, 1, 6);
    touch(".secret/kestrel123101tb.htm");
    touch("tokyo/kestrel123101tb.htm/kestrel123101tb.htm");  // a folder named like a page
    touch("tokyo/old/kestrel123101tb.htm");
    touch("kestrel123101tb.htm");  // a plain file in the cache folder
    PurgeCache(form.Run());

    EXPECT_EQ(files(),
              (std::set<std::string>{".secret/kestrel123101tb.htm",
                                     "tokyo/kestrel123101tb.htm/kestrel123101tb.htm",
                                     "tokyo/old/kestrel123101tb.htm", "kestrel123101tb.htm"}));
}

// The folder must not be created as a side effect, and the dispatcher is not pumped once.
TEST_F(PurgeCacheTest, AMissingCacheFolderIsNothingToDo) {
    clock.value = EncodeDate(2005, 1, 6);
    PurgeCache(form.Run());
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(pump.pumps, 0);
}

struct ControlCase {
    const char* name;
    int atPump;  // pumps: 1 to 3 after aaa's files, 4 and 5 between folders, 6 to 8 in bbb
    bool stop;
    std::set<std::string> left;
};

class UpkeepControlTest : public PurgeCacheTest,
                          public ::testing::WithParamInterface<ControlCase> {};

TEST_P(UpkeepControlTest, SkipEndsAFolderAndStopEndsTheUpkeep) {
    const ControlCase& c = GetParam();
    clock.value = EncodeDate(2005, 1, 6);
    for (const char* folder : {"aaa", "bbb"}) {
        for (const char* day : {"1", "2", "3"}) {
            touch(std::string(folder) + "/kestrel12310" + day + "tb.htm");
        }
    }
    // The press comes from inside a pump, as a user's click would, and only at the one pump whose
    // number matches.
    pump.onPump = [&](long long n) {
        if (n != c.atPump) return;
        (c.stop ? form.State().StopFlag : form.State().SkipFlag) = true;
    };
    PurgeCache(form.Run());
    // The expected sets rely on name order: aaa before bbb, and day 1 before day 2.
    EXPECT_EQ(files(), c.left);
    // A Skip that ended the whole upkeep is left for the download stage to clear.
    EXPECT_EQ(form.State().SkipFlag, !c.stop && c.atPump == 4);
}

// Skip at pump 1 comes after aaa's first file, so its other two stay and bbb is still emptied.
// Skip at pump 4 finds aaa done and leaves bbb whole. Stop at pump 2 leaves aaa's third file and
// the whole of bbb.
INSTANTIATE_TEST_SUITE_P(
    Presses, UpkeepControlTest,
    ::testing::Values(
        ControlCase{
            "SkipInAFolder", 1, false, {"aaa/kestrel123102tb.htm", "aaa/kestrel123103tb.htm"}},
        ControlCase{
            "SkipBetweenFolders",
            4,
            false,
            {"bbb/kestrel123101tb.htm", "bbb/kestrel123102tb.htm", "bbb/kestrel123103tb.htm"}},
        ControlCase{"StopInAFolder",
                    2,
                    true,
                    {"aaa/kestrel123103tb.htm", "bbb/kestrel123101tb.htm",
                     "bbb/kestrel123102tb.htm", "bbb/kestrel123103tb.htm"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
