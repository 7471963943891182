// The native front end run as the host runs the plug-in: from host/plugin, with host/olm.ini.
#include <sys/file.h>

#include "support/native_host.h"

namespace {

namespace fs = std::filesystem;
using kestrel::testing::U8;

class ConsoleEntryTest : public kestrel::testing::NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() + "\r\n");
    }
    int Run(const std::string& arg = "") { return RunKestrel(arg); }
};

TEST_F(ConsoleEntryTest, RunWritesItsLinesToTheHostLogAndEndsWithZero) {
    ASSERT_EQ(Run(), 0);
    std::string log = Log();
    EXPECT_EQ(log.rfind("--- START ---\t", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nVersion 1.0.9.0\r\nケストレルプラグイン\r\n"), std::string::npos);
    const auto end = log.rfind("--- END ---\t");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(log.find("\r\n", end), log.size() - 2);  // the last line, ended by CR LF
    EXPECT_NE(output.find(U8(u8"status: 終了処理中")), std::string::npos) << output;
    EXPECT_NE(output.find("progress: 100"), std::string::npos);
}

TEST_F(ConsoleEntryTest, SecondInstanceEndsAtOnceAndWritesNothing) {
    // Hold the instance lock as a running plug-in does.
    std::string lock = (root / "tmp" / "Brisolet.lock").string();
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Run(), 0);
    ::close(fd);
    EXPECT_FALSE(fs::exists(root / "host" / "olm.log"));
    EXPECT_EQ(output, "");
}

// What ends a run, or keeps it from starting, is in the log, in Japanese and with the file.
TEST_F(ConsoleEntryTest, ErrorsThatEndTheRunAreLogged) {
    WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() +
             "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\n");
    fs::create_directory(host() / "tvdata0.csv");  // no file can take its place
    ASSERT_EQ(Run(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("tvdata0.csv を置き換えられません (C.ERROR)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--- END ---"), std::string::npos);
    EXPECT_EQ(log.find("Cannot"), std::string::npos);
}

TEST_F(ConsoleEntryTest, ATemporaryFolderThatCannotBeWrittenIsNoSecondInstance) {
    fs::remove_all(root / "tmp");  // TMPDIR names a folder that is not there
    ASSERT_EQ(Run(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("一時フォルダに書き込めないため起動できません ("), std::string::npos) << log;
    EXPECT_NE(log.find("(C.ERROR)\r\n"), std::string::npos);
}

// The developers' log, named by the environment, times the stages and stays out of olm.log.
TEST_F(ConsoleEntryTest, DiagnosticLogTimesTheStagesApartFromTheHostLog) {
    const std::string diag = (root / "diag.log").string();
    const std::string cmd = "cd '" + (host() / "plugin").string() + "' && TMPDIR='" +
                            (root / "tmp").string() + "' KESTREL_DIAGNOSTICS='" + diag +
                            "' timeout 120 ./kestrel >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(diag, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* stage : {"cache", "download", "parse", "build"}) {
        EXPECT_NE(text.str().find(std::string(" stage ") + stage + ": "), std::string::npos)
            << text.str();
    }
    EXPECT_EQ(Log().find("stage "), std::string::npos);
}

TEST_F(ConsoleEntryTest, AboutSwitchInAnyCaseShowsTheVersionTextsOnly) {
    for (const char* arg : {"/c", "/C"}) {
        SCOPED_TRACE(arg);
        ASSERT_EQ(Run(arg), 0);
        EXPECT_NE(output.find(U8(u8"ケストレルプラグイン\nバージョン 1.0.9.0\n作者 ")),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(root / "host" / "olm.log"));
    }
    for (const char* arg : {"/x", "c"}) {
        SCOPED_TRACE(arg);
        ASSERT_EQ(Run(arg), 0);
        EXPECT_NE(output.find(U8(u8"status: 終了処理中")), std::string::npos);
    }
}

}  // namespace
