// The whole job under Wine: kestrel.exe and the native program fetch the same pages from the
// local listing site and must write the same data set file, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/csv_line.h"
#include "base/datetime.h"
#include "e2e/child_processes.h"
#include "table/programme_table.h"
#include "table/table_settings.h"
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

// The native kestrel run in its own host folder under `root`.
void RunNative(const fs::path& root) {
    const std::string cmd = "cd '" + (root / "host" / "plugin").string() + "' && TMPDIR='" +
                            (root / "tmp").string() + "' timeout 120 ./kestrel >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Sets the host's mark (Categorie) on the record of that channel and start ("yyyy-mm-dd hh:nn").
void Mark(const std::string& file, const std::string& channel, const std::string& start) {
    kestrel::ProgrammeTable t(kestrel::MasTableSettings());
    t.SetPersistentFile(file);
    t.Open();
    bool found = false;
    for (; !t.AtEnd() && !found; t.MoveNext()) {
        if (t.ReadText("TVChannel") == channel &&
            kestrel::FormatIsoDateTime(t.ReadDateTime("StartDateTime")).substr(0, 16) == start) {
            t.EditRecord();
            t.WriteInteger("Categorie", 7);
            t.PostRecord();
            found = true;
        }
    }
    t.Close();
    ASSERT_TRUE(found) << start;
}

int CategorieAt(const std::string& file, const std::string& channel, const std::string& start) {
    kestrel::ProgrammeTable t(kestrel::MasTableSettings());
    t.SetPersistentFile(file);
    t.Open();
    int found = -1;
    for (; !t.AtEnd(); t.MoveNext()) {
        if (t.ReadText("TVChannel") == channel &&
            kestrel::FormatIsoDateTime(t.ReadDateTime("StartDateTime")).substr(0, 16) == start)
            found = t.ReadInteger("Categorie");
    }
    t.Close();
    return found;
}

// Two runs, the second against a site that rescheduled two days (and refuses part of the second):
// kestrel.exe leaves the same data set file as the native build, stale records gone and the
// host's mark moved with its programme.
TEST(PipelineWineTest, ASecondRunAfterARescheduleLeavesTheNativeBuildsFile) {
    const std::string problem = wine::SessionProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    wine::HostFolder folder;
    const fs::path native = fs::path(folder.host()) / "native";
    fs::create_directories(native / "host" / "plugin");
    fs::create_directories(native / "tmp");
    fs::copy_file(KESTREL_NATIVE_EXE, native / "host" / "plugin" / "kestrel");
    const std::string exeFile = folder.host() + "/tvdata0.csv";
    const std::string nativeFile = (native / "host" / "tvdata0.csv").string();

    ListingSiteProcess site;
    ASSERT_TRUE(site.start(folder.host()));
    WriteConfig(folder.host(), site.base);
    WriteConfig((native / "host").string(), site.base);
    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    RunNative(native);
    site.stop();

    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const kestrel::TDateTime today =
        kestrel::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const kestrel::TDateTime d1 = today - kestrel::DayOfWeek(today) + 2, d2 = d1 + 1;
    std::string rules = "tokyo/table/" + kestrel::FormatMmdd(d1) + "*tb.htm nocolumn 1\n";
    // Every page from the second day's 13:00 on is refused, so what the run fetches does not
    // hang on how far the hand-over got before the first refusal came back.
    for (const char* slot : {"13", "16", "19", "21", "23"}) {
        rules += "tokyo/table/" + kestrel::FormatMmdd(d2) + slot + "tb.htm 404\n";
    }
    for (kestrel::TDateTime d = d2 + 1; d <= d1 + 26; d += 1) {
        rules += "tokyo/table/" + kestrel::FormatMmdd(d) + "*tb.htm 404\n";
    }
    std::ofstream(folder.host() + "/rules.txt") << rules;
    const std::string changes = folder.host() + "/changes.csv";
    ASSERT_TRUE(site.start(
        folder.host(), folder.host() + "/rules.txt",
        {"--reschedule", "tokyo:" + kestrel::FormatMmdd(d1) + "," + kestrel::FormatMmdd(d2),
         "--changes", changes}));
    WriteConfig(folder.host(), site.base);
    WriteConfig((native / "host").string(), site.base);

    // The host marks a programme of the first day that the site moved.
    const std::string day1 = kestrel::FormatIsoDate(d1);
    std::string channel, from, to;
    {
        std::ifstream in(changes, std::ios::binary);
        std::string line;
        std::vector<std::string> f;
        while (channel.empty() && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            kestrel::SplitCsvLine(line, f);
            if (f.size() >= 5 && f[1] == "moved" && f[2] != "ＮＨＫ教育" &&
                f[3] >= day1 + " 05:00" && f[3] < day1 + " 23:00") {
                channel = f[2];
                from = f[3];
                to = f[4];
            }
        }
    }
    ASSERT_FALSE(channel.empty()) << "the site moved nothing on " << day1;
    Mark(exeFile, channel, from);
    Mark(nativeFile, channel, from);
    ASSERT_EQ(wine::ReadFile(exeFile), wine::ReadFile(nativeFile));
    const std::string before = wine::ReadFile(exeFile);

    ASSERT_EQ(wine::RunWine({"kestrel.exe"}, folder.plugin()).exitCode, 0);
    RunNative(native);
    const std::string fromExe = wine::ReadFile(exeFile);
    EXPECT_TRUE(fromExe == wine::ReadFile(nativeFile)) << "the files differ";
    EXPECT_NE(fromExe, before);
    EXPECT_EQ(CategorieAt(exeFile, channel, from), -1);
    EXPECT_EQ(CategorieAt(exeFile, channel, to), 7);
    const std::string log = wine::ReadFile(folder.logPath());
    EXPECT_NE(log.find("データセット1: 古い番組 "), std::string::npos) << log;
    EXPECT_NE(log.find("予約のある 1件を移動"), std::string::npos) << log;
}

}  // namespace
