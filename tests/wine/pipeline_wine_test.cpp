// The whole job under Wine: kestrel.exe and the native program fetch the same pages from the
// local listing site and must write the same data set file, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/child_processes.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;
using kestrel::testing::ListingSiteProcess;

// One data set of Tokyo; Japanese regional settings on both sides (24-hour clock, no leading
// zero), so the time format of the file is the same.
void WriteConfig(const std::string& host, const std::string& base) {
    std::ofstream(host + "/olm.ini", std::ios::binary)
        << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=20\r\n"
           "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\nArea 12=True\r\n"
           "[Kestrel]\r\nListingBaseUrl="
        << base << "\r\nHandOverWaitMs=2\r\n";
}

TEST(PipelineWineTest, DataSetFileIsTheSameFromKestrelExeAndTheNativeBuild) {
    const std::string problem = wine::SessionProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    wine::HostFolder folder;
    ListingSiteProcess site;
    const std::string truth = folder.host() + "/truth.csv";
    ASSERT_TRUE(site.start(folder.host(), {}, {"--truth", truth, "--truth-areas", "tokyo"}));

    WriteConfig(folder.host(), site.base);
    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string fromExe = wine::ReadFile(folder.host() + "/tvdata0.csv");

    const fs::path native = fs::path(folder.host()) / "native";
    fs::create_directories(native / "host" / "plugin");
    fs::create_directories(native / "tmp");
    fs::copy_file(KESTREL_NATIVE_EXE, native / "host" / "plugin" / "kestrel");
    WriteConfig((native / "host").string(), site.base);
    const std::string cmd = "cd '" + (native / "host" / "plugin").string() + "' && TMPDIR='" +
                            (native / "tmp").string() + "' timeout 120 ./kestrel >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string fromNative = wine::ReadFile((native / "host" / "tvdata0.csv").string());

    ASSERT_GT(fromExe.size(), 100000u);  // a whole area's month
    EXPECT_EQ(fromExe.size(), fromNative.size());
    EXPECT_TRUE(fromExe == fromNative) << "the files differ";
    // The site served the area twice, once to each program.
    // One record line per programme the site shows, under a label line on both sides.
    const std::string shown = wine::ReadFile(truth);
    EXPECT_EQ(std::count(fromExe.begin(), fromExe.end(), '\n'),
              std::count(shown.begin(), shown.end(), '\n'));
    const std::string requests = site.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 2 * 261);
}

}  // namespace
