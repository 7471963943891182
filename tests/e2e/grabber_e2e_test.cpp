// tv_grab_jp_kestrel against the local listing site: the XMLTV project's grabber validator, the
// days it writes (against the site's ground truth), its options and its failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>  // std::chrono without <chrono>: its "µs" has no code page 932 form

#include "base/cp932.h"
#include "base/csv_line.h"
#include "base/datetime.h"
#include "build/xmltv_document.h"
#include "child_processes.h"
#include "xmltv_tools.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

class GrabberE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(XmltvToolsInstalled()) << "xmltv-util is missing: run scripts/setup";
        char pattern[] = "/tmp/kestrel-grabber-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root + "/home");
        ASSERT_TRUE(site.start(root, "", {"--truth", root + "/truth.csv"}));
        Config("area=tokyo\narea=nawa\n");
    }
    void TearDown() override {
        site.stop();
        fs::remove_all(root);
    }

    // The test's config: the site, no pacing worth the name.
    void Config(const std::string& areas, const std::string& baseUrl = "") {
        std::ofstream(root + "/grabber.conf")
            << "# test\n"
            << areas << "base-url=" << (baseUrl.empty() ? site.base : baseUrl)
            << "\nhand-over-wait-ms=1\ntimeout=10\n";
    }

    std::string Env() const {
        return "HOME='" + root + "/home' XDG_CACHE_HOME='" + root + "/cache' ";
    }
    // The grabber with its config; standard error to err.txt, standard output returned.
    Shell Grab(const std::string& args) {
        return RunShell(Env() + "timeout 120 " + KESTREL_GRABBER_EXE + " --config-file '" + root +
                            "/grabber.conf' " + args + " 2>'" + root + "/err.txt'",
                        false);
    }
    std::string Err() const { return ReadText(root + "/err.txt"); }

    std::string root;
    ListingSiteProcess site;
};

TEST_F(GrabberE2eTest, TheXmltvGrabberValidatorPasses) {
    const Shell r = RunShell(Env() + "timeout 600 tv_validate_grabber --config-file '" + root +
                             "/grabber.conf' " + KESTREL_GRABBER_EXE);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Grabber validated ok."), std::string::npos) << r.out;
}

// "yyyy-mm-dd hh:nn" as XMLTV writes it.
std::string XmltvTimeOf(const std::string& truth) {
    return truth.substr(0, 4) + truth.substr(5, 2) + truth.substr(8, 2) + truth.substr(11, 2) +
           truth.substr(14, 2) + "00 +0900";
}

TEST_F(GrabberE2eTest, TwoSingleDaysAreTheTwoDaysTogetherAndHoldTheSitesProgrammes) {
    const Shell first = Grab("--days 1 --offset 1 --quiet");
    const Shell second = Grab("--days 1 --offset 2 --quiet");
    const Shell both = Grab("--days 2 --offset 1 --quiet");
    ASSERT_EQ(first.exitCode, 0) << Err();
    ASSERT_EQ(second.exitCode, 0) << Err();
    ASSERT_EQ(both.exitCode, 0) << Err();

    std::vector<std::string> joined = Elements(first.out, "programme");
    const std::vector<std::string> more = Elements(second.out, "programme");
    joined.insert(joined.end(), more.begin(), more.end());
    std::sort(joined.begin(), joined.end());
    const std::vector<std::string> together = Elements(both.out, "programme");
    EXPECT_EQ(joined.size(), together.size());
    EXPECT_TRUE(joined == together) << "the days differ when grabbed apart";

    // The days asked for, every programme the site shows on them, each once with its stop.
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const TDateTime today = EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const std::string from = FormatIsoDate(today + 1), to = FormatIsoDate(today + 2);
    std::map<std::string, std::string> want;  // channel + start -> stop and title
    std::ifstream truth(root + "/truth.csv", std::ios::binary);
    std::vector<std::string> f;
    for (std::string line; std::getline(truth, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        SplitCsvLine(line, f);
        if (f.size() < 5 || (f[0] != "tokyo" && f[0] != "nawa")) continue;
        const std::string day = f[2].substr(0, 10);
        if (day < from || day > to) continue;
        want[XmltvChannelId(f[0], f[1]) + " " + XmltvTimeOf(f[2])] =
            XmltvTimeOf(f[3]) + " " + Cp932ToUtf8(f[4]);
    }
    std::map<std::string, std::string> got;
    for (const std::string& p : together) {
        const std::string key = Attribute(p, "channel") + " " + Attribute(p, "start");
        EXPECT_TRUE(got.emplace(key, Attribute(p, "stop") + " " + Child(p, "title")).second) << key;
    }
    ASSERT_GT(want.size(), 100u);
    EXPECT_EQ(got.size(), want.size());
    int differences = 0;
    for (const auto& [key, value] : want) {
        auto it = got.find(key);
        const std::string seen = it == got.end() ? "(missing)" : it->second;
        if (seen != value && ++differences <= 5) {
            ADD_FAILURE() << key << ": " << seen << " instead of " << value;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(GrabberE2eTest, QuietSaysNothingOutputGoesToTheFileAndProgressToStandardError) {
    const Shell toStdout = Grab("--days 1 --quiet");
    ASSERT_EQ(toStdout.exitCode, 0) << Err();
    EXPECT_EQ(Err(), "");
    const Shell toFile = Grab("--days 1 --output '" + root + "/out.xml'");
    ASSERT_EQ(toFile.exitCode, 0) << Err();
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(root + "/out.xml"), toStdout.out);
    // Not a terminal: plain lines, one per area and day, and the sum at the end.
    const std::string err = Err();
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"沖縄 ")), std::string::npos) << err;
    EXPECT_NE(err.find(" pages\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    std::smatch sum;
    ASSERT_TRUE(std::regex_search(err, sum,
                                  std::regex("\n(\\d+) programmes from (\\d+) of (\\d+) pages\n$")))
        << err;
    EXPECT_GT(std::stoi(sum[1]), 100);
    EXPECT_EQ(sum[2], sum[3]);
    EXPECT_EQ(std::stoi(sum[3]) % (2 * 9), 0);  // whole days of both areas
}

TEST_F(GrabberE2eTest, ChannelsAreListedWithoutProgrammes) {
    const Shell r = Grab("--list-channels --quiet");
    ASSERT_EQ(r.exitCode, 0) << Err();
    EXPECT_GE(Elements(r.out, "channel").size(), 4u);
    EXPECT_TRUE(Elements(r.out, "programme").empty());
    EXPECT_NE(r.out.find(".nawa.kestrel\""), std::string::npos);
}

TEST_F(GrabberE2eTest, AnUnknownOptionFailsWithTheUsage) {
    const Shell r = Grab("--ahdmegkeja");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Err().find("unknown option '--ahdmegkeja'\nusage: tv_grab_jp_kestrel"),
              std::string::npos)
        << Err();
}

TEST_F(GrabberE2eTest, ASiteThatAnswersNothingIsAnErrorWithNoListings) {
    Config("area=tokyo\n", "http://127.0.0.1:" + std::to_string(FreePort()) + "/");
    const Shell r = Grab("--days 1 --quiet");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Err().find("no listing page could be fetched from http://127.0.0.1:"),
              std::string::npos)
        << Err();
}

TEST_F(GrabberE2eTest, ConfigureAsksAndWritesTheConfigFile) {
    const std::string conf = root + "/home/.xmltv/tv_grab_jp_kestrel.conf";
    const Shell r = RunShell("printf '13 osaka\\n%s\\n2\\n\\n\\n' '" + site.base + "' | " + Env() +
                             KESTREL_GRABBER_EXE + " --configure");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadText(conf),
              "# tv_grab_jp_kestrel configuration (tv_grab_jp_kestrel --configure)\n"
              "area=kanagawa\narea=osaka\nbase-url=" +
                  site.base + "\nhand-over-wait-ms=2\ntimeout=60\nproxy=\n");
    // The default config file is the one a plain grab reads.
    const Shell grab = RunShell(Env() + KESTREL_GRABBER_EXE + " --days 1 --quiet");
    EXPECT_EQ(grab.exitCode, 0) << grab.out;
    EXPECT_NE(grab.out.find(".osaka.kestrel"), std::string::npos);
}

// Ctrl-C while a page's long hand-over wait runs: the grab ends at once, writes nothing and
// leaves no work folder behind.
TEST_F(GrabberE2eTest, AnInterruptStopsTheGrabAtOnceAndLeavesNothing) {
    Config("area=tokyo\n");
    std::ofstream(root + "/grabber.conf", std::ios::app) << "hand-over-wait-ms=60000\n";
    fs::create_directories(root + "/tmp");
    std::vector<std::string> env = {"HOME=" + root + "/home", "XDG_CACHE_HOME=" + root + "/cache",
                                    "TMPDIR=" + root + "/tmp", "PATH=/usr/bin:/bin"};
    std::vector<std::string> args = {KESTREL_GRABBER_EXE, "--config-file", root + "/grabber.conf",
                                     "--output", root + "/out.xml"};
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    const auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (std::string& s : v) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    std::FILE* progress = ::fdopen(err[0], "r");
    char line[1024];
    // The first page has arrived; the stage now waits a minute before the next.
    ASSERT_TRUE(std::fgets(line, sizeof line, progress)) << "no progress";
    EXPECT_NE(std::string(line).find(" pages"), std::string::npos) << line;
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    std::string rest;
    while (std::fgets(line, sizeof line, progress)) rest += line;
    std::fclose(progress);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(rest.find("stopped; no listings written"), std::string::npos) << rest;
    EXPECT_FALSE(fs::exists(root + "/out.xml"));
    EXPECT_TRUE(fs::is_empty(root + "/tmp"));
}

}  // namespace
}  // namespace kestrel::testing
