// The native front end run as the host runs the plug-in: from host/plugin, with host/olm.ini.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The console prints UTF-8; narrow literals here are Shift_JIS.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class ConsoleEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kestrel-entry-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "host" / "plugin");
        fs::create_directories(root / "tmp");
        fs::copy_file(KESTREL_NATIVE_EXE, root / "host" / "plugin" / "kestrel");
        std::ofstream(root / "host" / "olm.ini", std::ios::binary)
            << "[TSetup]\r\nDataDir_Text=" << (root / "host").string() << "\r\n";
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the program from host/plugin; returns its exit code and keeps its output.
    int Run(const std::string& arg = "") {
        std::string cmd = "cd '" + (root / "host" / "plugin").string() + "' && TMPDIR='" +
                          (root / "tmp").string() + "' ./kestrel " + arg + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        output.clear();
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() {
        std::ifstream in(root / "host" / "olm.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path root;
    std::string output;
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
