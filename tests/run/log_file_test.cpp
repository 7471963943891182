/*
 * Drives TLogFile against an in-memory file system, a fixed clock and a fixed program path, then
 * compares the bytes that end up in the log file. The tests name the file first and switch the log
 * on second, since switching on is what completes the name and writes the START and version lines.
 * Switching off, or destruction while on, adds the END line.
 */
#include "run/log_file.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kestrel {
namespace {

// The services are declared before scope because scope is given their addresses; members are
// destroyed in reverse order, so scope goes first.
class LogFileTest : public ::testing::Test {
  protected:
    LogFileTest() { clock.value = EncodeDate(2005, 1, 6) + EncodeTime(7, 30, 5); }
    // Indexing the map adds an empty entry for an absent path, so tests that expect no file check
    // fs.files.empty() instead.
    std::string Text(const std::string& path) { return fs.files[path]; }

    testing::MemoryFileSystem fs;
    testing::FixedClock clock;
    testing::FixedProcess proc;
    platform::ScopedServices scope{{.fs = &fs, .clock = &clock, .process = &proc}};
};

TEST_F(LogFileTest, WritesStartVersionLinesAndEnd) {
    const std::string path = "C:\\Host\\olm.log";
    fs.files[path] = "host line\r\n";
    {
        // The inner block destroys the log before the text is compared. The existing host line
        // must survive, so the log appends. The hour is padded in START (07:30:05) but not in END
        // (8:01:02), which also has a tab before the time.
        TLogFile log;
        log.SetLogFileName(path);
        EXPECT_FALSE(log.Log("before"));  // not active yet
        log.SetActive(true);
        EXPECT_TRUE(log.Log("ケストレルプラグイン"));
        EXPECT_TRUE(log.Log("abc", true));
        EXPECT_TRUE(log.Log("second"));
        clock.value = EncodeDate(2005, 1, 6) + EncodeTime(8, 1, 2);
    }  // destroyed while on: END line
    EXPECT_EQ(Text(path),
              "host line\r\n"
              "--- START ---\t2005-01-06 07:30:05\r\n"
              "Version 1.0.9.0\r\n"
              "ケストレルプラグイン\r\n"
              "olm.log: abc (C.ERROR)\r\n"
              "second\r\n"
              "--- END ---\t2005-01-06\t8:01:02\r\n");
}

// The second switch-off finds the log already off and must add nothing. The comparison runs before
// the destructor, so END comes from SetActive here.
TEST_F(LogFileTest, SwitchingOffWritesEndOnce) {
    const std::string path = "C:\\Host\\olm.log";
    TLogFile log;
    log.SetLogFileName(path);
    log.SetActive(true);
    log.SetActive(false);
    EXPECT_FALSE(log.Log("after"));
    log.SetActive(false);
    EXPECT_EQ(Text(path),
              "--- START ---\t2005-01-06 07:30:05\r\nVersion 1.0.9.0\r\n"
              "--- END ---\t2005-01-06\t7:30:05\r\n");
}

// The base folder is that of FixedProcess::program, C:\Host\Plugin. The ".." stays in the path
// unresolved, and a name starting with a backslash is left without a drive.
TEST_F(LogFileTest, RelativeNameIsCompletedWithTheProgramFolder) {
    struct Case {
        const char* name;
        const char* completed;
    };
    const Case cases[] = {
        {"olm.log", "C:\\Host\\Plugin\\olm.log"},
        {"..\\olm.log", "C:\\Host\\Plugin\\..\\olm.log"},
        {"D:\\Logs\\olm.log", "D:\\Logs\\olm.log"},
        {"\\Logs\\olm.log", "\\Logs\\olm.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogFile log;
        log.SetLogFileName(c.name);
        log.SetActive(true);
        EXPECT_EQ(log.LogFileName(), c.completed);
        EXPECT_TRUE(fs.fileExists(c.completed));
        log.SetActive(false);
    }
}

TEST_F(LogFileTest, CreatesTheFoldersLastLevel) {
    TLogFile log;
    log.SetLogFileName("D:\\Logs\\olm.log");
    log.SetActive(true);
    EXPECT_TRUE(fs.folderExists("D:\\Logs"));
}

// Unlike an unwritable file, a blank name leaves the log active; its lines are simply refused.
TEST_F(LogFileTest, BlankNameWritesNothing) {
    TLogFile log;
    log.SetLogFileName("  ");
    log.SetActive(true);
    EXPECT_TRUE(log.Active());
    EXPECT_FALSE(log.Log("x"));
    EXPECT_TRUE(fs.files.empty());
}

TEST_F(LogFileTest, UnwritableFileTurnsTheLogOffWithoutRaising) {
    const std::string path = "C:\\ro\\olm.log";
    fs.unwritable.insert(path);
    TLogFile log;
    log.SetLogFileName(path);
    log.SetActive(true);
    EXPECT_FALSE(log.Active());
    EXPECT_FALSE(log.Log("lost"));
    EXPECT_TRUE(fs.files.empty());
}

// START was written before the path became unwritable, so the log is already on. A failure at that
// point costs one line and does not switch the log off.
TEST_F(LogFileTest, ALineThatCannotBeWrittenIsLostAndTheNextTriesAgain) {
    const std::string path = "C:\\Host\\olm.log";
    TLogFile log;
    log.SetLogFileName(path);
    log.SetActive(true);
    fs.unwritable.insert(path);  // locked by the host for a moment
    EXPECT_FALSE(log.Log("lost"));
    fs.unwritable.clear();
    EXPECT_TRUE(log.Log("kept"));
    EXPECT_EQ(Text(path).find("lost"), std::string::npos);
    EXPECT_NE(Text(path).find("kept\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
