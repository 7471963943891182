/*
 * Exercises the file system class on real files in a scratch folder that is new for every test.
 * Paths go in as Shift_JIS, and where the name on disk matters the tests ask Windows itself
 * through a wide name. Failures are expected as false or as an empty reader or writer, so the
 * tests check the refusals next to the successes.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <vector>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"
#include "scratch_folder.h"

namespace kestrel::platform {
namespace {

class Win32FileSystemTest : public ::testing::Test {
  protected:
    std::string at(const std::string& name) const { return scratch_.path() + "\\" + name; }
    std::wstring wideAt(const std::wstring& name) const {
        // Goes round the class under test for the file name, so a mistake in its conversion cannot
        // hide in the check.
        return ToWide(scratch_.path()) + L"\\" + name;
    }

    testing::ScratchFolder scratch_;
    Win32FileSystem fs_;
};

// 表, ソ and 能 have '\' as their second byte; the files must carry the Japanese names.
TEST_F(Win32FileSystemTest, FilesWithJapaneseNamesAreWrittenReadAndRemoved) {
    struct Case {
        const char* name;
        const wchar_t* wide;
    };
    const Case cases[] = {{"番組表.txt", L"番組表.txt"},
                          {"ソース能.dat", L"ソース能.dat"},
                          {"plain.csv", L"plain.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at(c.name);
        EXPECT_FALSE(fs_.fileExists(path));
        ASSERT_TRUE(fs_.writeFile(path, "abc\r\n"));
        // Writing and reading with the same wrong conversion would still agree with each other.
        // Only the wide name shows that the file on disk is called what it should be.
        EXPECT_NE(GetFileAttributesW(wideAt(c.wide).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(fs_.fileExists(path));
        EXPECT_FALSE(fs_.folderExists(path));
        ASSERT_TRUE(fs_.appendFile(path, "表\r\n"));
        std::string data;
        ASSERT_TRUE(fs_.readFile(path, data));
        EXPECT_EQ(data, "abc\r\n表\r\n");
        EXPECT_TRUE(fs_.removeFile(path));
        EXPECT_FALSE(fs_.fileExists(path));
        // The file is gone by now, and removing a missing file counts as a failure.
        EXPECT_FALSE(fs_.removeFile(path));
    }
}

TEST_F(Win32FileSystemTest, WritingEmptiesAnExistingFileAndAppendingCreatesAMissingOne) {
    ASSERT_TRUE(fs_.writeFile(at("a.txt"), "a longer text"));
    // The new text is shorter on purpose: without truncation the file would read "shortger text".
    ASSERT_TRUE(fs_.writeFileDurable(at("a.txt"), "short"));
    ASSERT_TRUE(fs_.appendFile(at("new.log"), "line\r\n"));
    std::string a, log;
    ASSERT_TRUE(fs_.readFile(at("a.txt"), a));
    ASSERT_TRUE(fs_.readFile(at("new.log"), log));
    EXPECT_EQ(a, "short");
    EXPECT_EQ(log, "line\r\n");

    // Starts with content to show that a failed read empties the string instead of leaving old
    // data in it.
    std::string missing = "stale";
    EXPECT_FALSE(fs_.readFile(at("missing.txt"), missing));
    EXPECT_EQ(missing, "");
    // A missing parent folder is not created on the way; the write fails.
    EXPECT_FALSE(fs_.writeFile(at("no folder\\a.txt"), "x"));
}

// The host may have the shared log open; only a file locked against writers loses the line.
TEST_F(Win32FileSystemTest, AppendingSharesTheFileWithOtherWriters) {
    const std::string path = at("olm.log");
    ASSERT_TRUE(fs_.writeFile(path, "host\r\n"));
    // Sharing is checked in both directions. This handle allows other writers, but the append
    // succeeds only if its own open also accepts the write access held here.
    HANDLE shared =
        CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs_.appendFile(path, "ours\r\n"));
    CloseHandle(shared);

    // Share mode 0 refuses every other open, so the append must report failure. The final read
    // shows that no part of the lost line was written.
    HANDLE locked =
        CreateFileW(ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs_.appendFile(path, "lost\r\n"));
    CloseHandle(locked);

    std::string data;
    ASSERT_TRUE(fs_.readFile(path, data));
    EXPECT_EQ(data, "host\r\nours\r\n");
}

TEST_F(Win32FileSystemTest, ReplacingPutsTheNewFileInPlaceOrLeavesTheOldOne) {
    ASSERT_TRUE(fs_.writeFile(at("tvdata0.csv"), "old"));
    ASSERT_TRUE(fs_.writeFile(at("tvdata0.tmp"), "new"));
    EXPECT_TRUE(fs_.replaceFile(at("tvdata0.tmp"), at("tvdata0.csv")));
    EXPECT_FALSE(fs_.fileExists(at("tvdata0.tmp")));
    // The first replacement moved the source away, so this one has nothing to move. It must fail
    // and leave the target holding "new".
    EXPECT_FALSE(fs_.replaceFile(at("tvdata0.tmp"), at("tvdata0.csv")));
    std::string data;
    ASSERT_TRUE(fs_.readFile(at("tvdata0.csv"), data));
    EXPECT_EQ(data, "new");
}

// Large files are read and written in pieces, never as a whole; the durable writer and the
// plain one write the same.
TEST_F(Win32FileSystemTest, StreamsFilesInPieces) {
    for (const bool durable : {true, false}) {
        SCOPED_TRACE(durable);
        const std::string path = at("番組表.csv");
        // Both rounds use the same path, so the second writer also has to empty the file left by
        // the first.
        auto writer = durable ? fs_.createDurableWriter(path) : fs_.createWriter(path);
        ASSERT_TRUE(writer);
        std::string expected;
        for (int i = 0; i < 1000; ++i) {
            const std::string piece = "\"番組" + std::to_string(i) + "\",\r\n";
            ASSERT_TRUE(writer->write(piece));
            expected += piece;
        }
        ASSERT_TRUE(writer->finish());
        // Finishing closes the writer for good: a second finish and a later write both report
        // failure.
        EXPECT_FALSE(writer->finish());  // closed
        EXPECT_FALSE(writer->write("more"));
        auto reader = fs_.openReader(path);
        ASSERT_TRUE(reader);
        std::string read;
        char buf[100];
        // A successful read of zero bytes marks the end, while false means an error. Either stops
        // the loop, and the comparison below then catches text cut short.
        for (size_t n = 0; reader->read(buf, sizeof buf, n) && n > 0;) read.append(buf, n);
        EXPECT_EQ(read, expected);
    }
    EXPECT_FALSE(fs_.openReader(at("missing.csv")));
    EXPECT_FALSE(fs_.createDurableWriter(at("no folder\\x.csv")));
    EXPECT_FALSE(fs_.createWriter(at("no folder\\x.csv")));
}

// Written over an old file and read back whole, whatever the size: one read for the size the
// file has, more for a file larger than the first read.
TEST_F(Win32FileSystemTest, AFileIsReadBackWholeWhateverItsSize) {
    const std::string path = at("番組表.csv");
    ASSERT_TRUE(fs_.writeFile(path, "old content"));
    // The order matters: the 200000 bytes are followed by 7 and then by none, so bytes left over
    // from a longer file would show up in the next read.
    const std::vector<std::string> texts = {"a,b,\r\n", std::string(200000, 'y'), "short\r\n", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(fs_.writeFile(path, text));
        // A read must replace what the string holds. With the empty file last, an "x" that
        // survived would be noticed.
        std::string data = "x";
        ASSERT_TRUE(fs_.readFile(path, data));
        EXPECT_EQ(data, text);
    }
}

TEST_F(Win32FileSystemTest, FoldersAreCreatedOneLevelAtATime) {
    const std::string folder = at("能力表");
    EXPECT_FALSE(fs_.folderExists(folder));
    EXPECT_TRUE(fs_.createFolder(folder));
    EXPECT_TRUE(fs_.folderExists(folder));
    // A trailing backslash is accepted for a folder.
    EXPECT_TRUE(fs_.folderExists(folder + "\\"));
    EXPECT_FALSE(fs_.fileExists(folder));
    // Creating a folder that exists fails, and so does the next call, whose parent "x" is missing.
    EXPECT_FALSE(fs_.createFolder(folder));
    EXPECT_FALSE(fs_.createFolder(at("x\\y")));
    EXPECT_NE(GetFileAttributesW(wideAt(L"能力表").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32FileSystemTest, ListingGivesNamesAttributesSizesAndLocalTimes) {
    ASSERT_TRUE(fs_.writeFile(at("kestrel010101tb.htm"), "12345"));
    ASSERT_TRUE(fs_.writeFile(at("番組表.htm"), "123"));
    ASSERT_TRUE(fs_.writeFile(at("r.txt"), ""));
    ASSERT_TRUE(fs_.createFolder(at("sub")));
    // The attributes are set through Windows directly, so the listing is checked against a source
    // other than the class itself.
    SetFileAttributesW(wideAt(L"番組表.htm").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(wideAt(L"r.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const TDateTime now = Win32Clock().now();

    // The folder must list the same with and without a trailing backslash.
    for (const std::string& folder : {scratch_.path(), scratch_.path() + "\\"}) {
        SCOPED_TRACE(folder);
        std::vector<DirEntry> entries;
        ASSERT_TRUE(fs_.listFolder(folder, entries));
        std::map<std::string, DirEntry> byName;
        // Keyed by name because the order of a listing is not promised. A repeated name would
        // collapse here, so four in the map and four in the list together mean four different
        // entries.
        for (const DirEntry& e : entries) byName[e.name] = e;
        ASSERT_EQ(byName.size(), 4u);
        ASSERT_EQ(entries.size(), 4u);  // no "." or ".."
        EXPECT_EQ(byName["kestrel010101tb.htm"].size, 5u);
        EXPECT_EQ(byName["番組表.htm"].size, 3u);
        EXPECT_TRUE(byName["番組表.htm"].attributes & kAttrHidden);
        EXPECT_FALSE(byName["kestrel010101tb.htm"].attributes & (kAttrHidden | kAttrDirectory));
        EXPECT_TRUE(byName["r.txt"].attributes & kAttrReadOnly);
        EXPECT_TRUE(byName["sub"].attributes & kAttrDirectory);
        // Times are counted in days, so a minute is 1 / 24 / 60. In a time zone away from UTC, a
        // time left unconverted would be off by far more than that.
        const double oneMinute = 1.0 / 24 / 60;
        EXPECT_NEAR(byName["kestrel010101tb.htm"].modified, now, oneMinute);
    }

    std::vector<DirEntry> entries;
    // An empty folder is a success with no entries, unlike the missing one below, which fails.
    EXPECT_TRUE(fs_.listFolder(at("sub"), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(fs_.listFolder(at("missing"), entries));
}

}  // namespace
}  // namespace kestrel::platform
