// kestrel.exe itself under Wine: what the host sees (log, exit code, single instance) and the
// About box, driven through wine-driver.exe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "version.h"
#include "window_test_support.h"
#include "wine_session.h"

namespace {

using ::testing::HasSubstr;

// Narrow literals here are code page 932, as in the program; the driver speaks UTF-8.
using wine::U8;

std::string SjisToUtf8(const std::string& sjis) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(sjis.size() * 3 + 1, '\0');
    char* in = const_cast<char*>(sjis.data());
    char* o = out.data();
    size_t inLeft = sjis.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

const std::string kAboutTitle = U8(u8"バージョン情報");
const std::string kProgressTitle = U8(u8"番組データダウンロード中...");

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every CR is followed by LF and every LF follows a CR.
bool OnlyCrLfLineEnds(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

time_t ParseLocal(const std::string& stamp) {
    struct tm t = {};
    if (sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
               &t.tm_min, &t.tm_sec) != 6) {
        return 0;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return mktime(&t);
}

class WineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = wine::SessionProblem();
        ASSERT_TRUE(problem.empty()) << problem;
    }
};

TEST_F(WineTest, RunWritesItsLogLinesAndEndsByItself) {
    wine::HostFolder folder;
    const time_t before = time(nullptr);
    wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    const time_t after = time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string log = wine::ReadFile(folder.logPath());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_TRUE(OnlyCrLfLineEnds(log));

    const std::vector<std::string> lines = SplitCrLf(log);
    // START, Version, the product line, the download stage's two lines, END.
    ASSERT_EQ(lines.size(), 6u) << SjisToUtf8(log);
    std::smatch start;
    ASSERT_TRUE(std::regex_match(
        lines[0], start, std::regex("--- START ---\t(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)")))
        << lines[0];
    const time_t started = ParseLocal(start[1]);
    EXPECT_GE(started, before - 2) << "local date and time of the start";
    EXPECT_LE(started, after + 2);
    EXPECT_EQ(lines[1], "Version 1.0.9.0");
    EXPECT_EQ(lines[2], "ケストレルプラグイン");
    // The end time is in the regional long time format; Japanese has no leading zero.
    EXPECT_TRUE(std::regex_match(
        lines[5], std::regex("--- END ---\t\\d{4}-\\d\\d-\\d\\d\t\\d{1,2}:\\d\\d:\\d\\d")))
        << lines[5];
}

// With the name taken, neither a run nor the About box starts, and nothing is logged.
TEST_F(WineTest, SecondInstanceEndsAtOnceWhileTheMutexIsHeld) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"kestrel.exe"}, std::vector<std::string>{"kestrel.exe", "/C"}}) {
        SCOPED_TRACE(args.back());
        wine::HostFolder folder;
        wine::WineProcess holder({wine::DriverExe(), "hold-mutex", "Brisolet", "300"},
                                 folder.host(), "held");
        ASSERT_TRUE(holder.ready());
        wine::Result run = wine::RunWine(args, folder.plugin());
        EXPECT_EQ(run.exitCode, 0) << run.output;  // 124 would mean it waited for something
        EXPECT_FALSE(wine::FileExists(folder.logPath()));
        holder.kill();
    }
}

// Programs started together: one runs, the others end at once without a line. The run lasts
// at least 8 s (it waits for its last page, refused that late), so all have started while it
// holds the name; however long the walk takes, the refusal ends no day early.
TEST_F(WineTest, OfProgramsStartedTogetherOnlyOneRuns) {
    constexpr int kStarts = 4;
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE(trial);
        wine::HostFolder folder;
        kestrel::testing::ListingSiteProcess site;
        std::ofstream(folder.host() + "/rules")
            << "tokyo/table/" << wine::Mmdd(wine::WindowDay(28)) << "23tb.htm late404 8000\n";
        ASSERT_TRUE(site.start(folder.host(), folder.host() + "/rules"));
        std::ofstream(folder.host() + "/olm.ini", std::ios::binary)
            << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=20\r\n[TSetup.DataList_Items]\r\n"
               "Count=1\r\n[DataSet 0]\r\ncount=47\r\nArea 12=True\r\n[Kestrel]\r\n"
               "ListingBaseUrl="
            << site.base << "\r\nHandOverWaitMs=10\r\n";

        std::vector<std::unique_ptr<wine::WineProcess>> runs;
        for (int i = 0; i < kStarts; ++i) {
            runs.push_back(std::make_unique<wine::WineProcess>(
                std::vector<std::string>{"kestrel.exe"}, folder.plugin()));
        }
        for (auto& run : runs) {
            const wine::Result r = run->wait();
            EXPECT_EQ(r.exitCode, 0) << r.output;
        }
        const std::string log = wine::ReadFile(folder.logPath());
        int starts = 0;
        for (const std::string& line : SplitCrLf(log))
            starts += line.rfind("--- START ---", 0) == 0;
        EXPECT_EQ(starts, 1) << SjisToUtf8(log);
        EXPECT_EQ(wine::CountLines(site.requests(), "GET /tokyo/table/"), 261) << "one run's";
    }
}

TEST_F(WineTest, AboutSwitchShowsTheVersionTextsAndClosesWithoutLogging) {
    struct Case {
        const char* name;
        std::vector<std::string> close;
    };
    const Case cases[] = {
        {"closed by the system", {"close-window", kAboutTitle}},
        {"Escape", {"key", kAboutTitle, "escape"}},
        {"OK button", {"click", kAboutTitle, "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wine::HostFolder folder;
        wine::WineProcess about({"kestrel.exe", "/C"}, folder.plugin());
        ASSERT_EQ(wine::RunDriver({"wait-window", kAboutTitle, "60000"}).exitCode, 0);

        wine::Result text = wine::RunDriver({"window-text", kAboutTitle});
        ASSERT_EQ(text.exitCode, 0);
        EXPECT_THAT(text.output, HasSubstr("\tStatic\t" + SjisToUtf8(KESTREL_PRODUCT_NAME) + "\n"));
        EXPECT_THAT(text.output, HasSubstr(U8(u8"\tStatic\tバージョン 1.0.9.0\n")));
        EXPECT_THAT(text.output,
                    HasSubstr(SjisToUtf8("\tStatic\t作者 " KESTREL_LEGAL_COPYRIGHT "\n")));
        EXPECT_THAT(text.output, HasSubstr("\tButton\tOK\n"));
        EXPECT_EQ(wine::RunDriver({"wait-window", kProgressTitle, "0"}).exitCode, 1)
            << "the About box is the only window";

        ASSERT_EQ(wine::RunDriver(c.close).exitCode, 0);
        wine::Result end = about.wait();
        EXPECT_EQ(end.exitCode, 0) << end.output;
        EXPECT_FALSE(wine::FileExists(folder.logPath()));
    }
}

// The program's reader on real version resources: kestrel.exe's own, the driver's (two
// translations of which the first counts, no LegalCopyright there, a product name of 300
// characters), and files without any.
TEST_F(WineTest, VersionReaderTakesTheFirstTranslation) {
    wine::HostFolder folder;
    struct Case {
        std::string file;
        std::string expected;  // FileVersion, LegalCopyright, ProductName lines
    };
    const Case cases[] = {
        {wine::KestrelExe(),
         SjisToUtf8("1.0.9.0\n" KESTREL_LEGAL_COPYRIGHT "\n" KESTREL_PRODUCT_NAME "\n")},
        {wine::DriverExe(), "2.3.4.5\n\n" + std::string(256, 'P') + "\n"},
        {folder.host() + "/olm.ini", "\n\n\n"},
        {folder.host() + "/missing.exe", "\n\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        wine::Result r = wine::RunDriver({"version-info", wine::WindowsPath(c.file)});
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, c.expected);
    }
}

}  // namespace
