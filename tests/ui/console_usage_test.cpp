// The native program's own options: they say how to run it, or refuse, and run nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/native_host.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

class ConsoleUsageTest : public NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() + "\r\n");
    }
};

TEST_F(ConsoleUsageTest, OptionsPrintTheUsageAndRunNothing) {
    const std::string usage = "usage: kestrel [/c]\n";
    const struct {
        const char* args;
        int exitCode;
        bool onStandardOutput;  // else on standard error, after what was wrong
        const char* complaint;
    } cases[] = {
        {"--help", 0, true, ""},
        {"-h", 0, true, ""},
        {"/c --help", 0, true, ""},  // help wins over the host's switch
        {"--bogus -h", 0, true, ""},
        {"--bogus", 2, false, "kestrel: unknown option '--bogus'\n"},
        {"-c", 2, false, "kestrel: unknown option '-c'\n"},
        {"/x -", 2, false, "kestrel: unknown option '-'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunKestrelApart(c.args), c.exitCode);
        const std::string& printed = c.onStandardOutput ? output : errors;
        const std::string& other = c.onStandardOutput ? errors : output;
        EXPECT_EQ(printed.rfind(c.complaint + usage, 0), 0u) << printed;
        EXPECT_NE(printed.find("-h, --help"), std::string::npos) << printed;
        EXPECT_EQ(other, "");
        // No run and no instance: no host log, no lock in the temporary folder.
        EXPECT_FALSE(fs::exists(host() / "olm.log"));
        EXPECT_TRUE(fs::is_empty(root / "tmp"));
    }
}

}  // namespace
}  // namespace kestrel::testing
