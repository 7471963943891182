// tv_grab_jp_kestrel against the local listing site: the XMLTV project's grabber validator, the
// days it writes (against the site's ground truth), its options and its failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>  // std::chrono without <chrono>: its "µs" has no code page 932 form

#include "base/cp932.h"
#include "base/csv_line.h"
#include "base/datetime.h"
#include "child_processes.h"
#include "download/fetch_plan.h"
#include "merge/xmltv_document.h"
#include "merge/xmltv_markers.h"
#include "xmltv_tools.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

// "yyyy-mm-dd hh:nn" as XMLTV writes it.
std::string XmltvTimeOf(const std::string& truth) {
    return truth.substr(0, 4) + truth.substr(5, 2) + truth.substr(8, 2) + truth.substr(11, 2) +
           truth.substr(14, 2) + "00 +0900";
}

class GrabberE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(XmltvToolsInstalled()) << "xmltv-util is missing: run scripts/setup";
        char pattern[] = "/tmp/kestrel-grabber-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root + "/home");
        // Faults from this file once a test writes it. The truth of the two areas the tests grab
        // alone: all 47 take seconds, and many more under ThreadSanitizer.
        ASSERT_TRUE(site.start(root, root + "/rules",
                               {"--truth", root + "/truth.csv", "--truth-areas", "tokyo,nawa"}));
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
    // The grabber with its config (`before`: a command that runs it, prlimit say); standard
    // error to err.txt, standard output returned.
    Shell Grab(const std::string& args, const std::string& before = "") {
        return RunShell(Env() + before + "timeout 120 " + KESTREL_GRABBER_EXE + " --config-file '" +
                            root + "/grabber.conf' " + args + " 2>'" + root + "/err.txt'",
                        false);
    }
    // --configure with the default config file, the answers on its input.
    Shell Configure(const std::string& answers) {
        std::ofstream(root + "/answers.txt") << answers;
        return RunShell(Env() + "timeout 120 " + KESTREL_GRABBER_EXE + " --configure <'" + root +
                        "/answers.txt'");
    }
    std::string Err() const { return ReadText(root + "/err.txt"); }
    std::string DefaultConfig() const { return root + "/home/.xmltv/tv_grab_jp_kestrel.conf"; }

    // Every programme the site shows in the areas on the days from `from` to `to`: channel id
    // and XMLTV start -> stop and title.
    std::map<std::string, std::string> Truth(const std::set<std::string>& areas, TDateTime from,
                                             TDateTime to) const {
        const std::string first = FormatIsoDate(from), last = FormatIsoDate(to);
        std::map<std::string, std::string> want;
        std::ifstream truth(root + "/truth.csv", std::ios::binary);
        std::vector<std::string> f;
        for (std::string line; std::getline(truth, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SplitCsvLine(line, f);
            if (f.size() < 5 || !areas.count(f[0])) continue;
            const std::string day = f[2].substr(0, 10);
            if (day < first || day > last) continue;
            // The document gives the title's page markers elements of their own.
            PageMarkerSet markers = 0;
            want[XmltvChannelId(f[0], f[1]) + " " + XmltvTimeOf(f[2])] =
                XmltvTimeOf(f[3]) + " " + Cp932ToUtf8(TitleAndMarkers(f[4], markers));
        }
        return want;
    }

    std::string root;
    ListingSiteProcess site;
};

TDateTime Today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// The document's programmes as Truth has them; a channel and start twice is a failure.
std::map<std::string, std::string> Programmes(const std::string& doc) {
    std::map<std::string, std::string> got;
    for (const std::string& p : Elements(doc, "programme")) {
        const std::string key = Attribute(p, "channel") + " " + Attribute(p, "start");
        EXPECT_TRUE(got.emplace(key, Attribute(p, "stop") + " " + Child(p, "title")).second) << key;
    }
    return got;
}

// The programmes are the site's, each with its stop and title; the first few differences shown.
void ExpectSameProgrammes(const std::map<std::string, std::string>& got,
                          const std::map<std::string, std::string>& want) {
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

// The ids of the document's channels.
std::set<std::string> ChannelIds(const std::string& doc) {
    std::set<std::string> ids;
    for (const std::string& c : Elements(doc, "channel")) ids.insert(Attribute(c, "id"));
    return ids;
}

TEST_F(GrabberE2eTest, TheXmltvGrabberValidatorPasses) {
    const Shell r = RunShell(Env() + "timeout 600 tv_validate_grabber --config-file '" + root +
                             "/grabber.conf' " + KESTREL_GRABBER_EXE);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Grabber validated ok."), std::string::npos) << r.out;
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
    const std::map<std::string, std::string> want =
        Truth({"tokyo", "nawa"}, Today() + 1, Today() + 2);
    ASSERT_GT(want.size(), 100u);
    ExpectSameProgrammes(Programmes(both.out), want);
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
    EXPECT_NE(err.find("\nOkinawa " + FormatIsoDate(Today()) + ": "), std::string::npos) << err;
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

// One page per area: its head row names the channels.
TEST_F(GrabberE2eTest, ChannelsAreListedFromOnePagePerAreaWithoutProgrammes) {
    const Shell r = Grab("--list-channels --quiet");
    ASSERT_EQ(r.exitCode, 0) << Err();
    EXPECT_GE(Elements(r.out, "channel").size(), 4u);
    EXPECT_TRUE(Elements(r.out, "programme").empty());
    EXPECT_NE(r.out.find(".nawa.kestrel\""), std::string::npos);
    std::set<std::string> pages;
    for (const SiteRequest& request : ParseSiteLog(site.requests())) {
        if (request.path.find("/table/") != std::string::npos) pages.insert(request.path);
    }
    const std::string page = "/table/" + FormatMmdd(Today()) + "19tb.htm";
    EXPECT_EQ(pages, (std::set<std::string>{"/nawa" + page, "/tokyo" + page}));
}

TEST_F(GrabberE2eTest, TheConventionsQuestionsAreAnswered) {
    const struct {
        const char* option;
        const char* answer;
    } cases[] = {
        {"--capabilities", "baseline\nmanualconfig\npreferredmethod\n"},
        {"--preferredmethod", "allatonce\n"},
        {"--description", "Japan (Kestrel listing site)\n"},
    };
    for (const auto& c : cases) {
        const Shell r = Grab(c.option);
        EXPECT_EQ(r.exitCode, 0) << c.option;
        EXPECT_EQ(r.out, c.answer) << c.option;
    }
}

// The XMLTV way: what arrived is written, the failure is said even when quiet, and the exit
// status tells a caller the listings are not whole.
TEST_F(GrabberE2eTest, AFailedPageGivesThePartialListingsALineAndExitOne) {
    const TDateTime day = Today() + 1;
    const std::string failed = "kestrel" + FormatMmdd(day) + "19tb.htm";
    std::ofstream(root + "/rules") << "tokyo/table/" << FormatMmdd(day) << "19tb.htm 404\n";
    const Shell r = Grab("--days 1 --offset 1 --quiet");
    EXPECT_EQ(r.exitCode, 1);
    // Two areas, three days of nine pages; the days after a failure are not fetched.
    EXPECT_TRUE(std::regex_match(
        Err(), std::regex("tv_grab_jp_kestrel: 1 of 54 pages failed( and \\d+ more were not "
                          "fetched after a failure)?; the listings are incomplete \\(see .*/"
                          "tv_grab_jp_kestrel/kestrel.log\\)\n")))
        << Err();

    const std::map<std::string, std::string> got = Programmes(r.out);
    std::map<std::string, std::string> okinawa, tokyo;
    for (const auto& [key, value] : got) {
        (key.find(".nawa.") != std::string::npos ? okinawa : tokyo).emplace(key, value);
    }
    ExpectSameProgrammes(okinawa, Truth({"nawa"}, day, day));
    const std::map<std::string, std::string> allOfTokyo = Truth({"tokyo"}, day, day);
    EXPECT_GT(tokyo.size(), allOfTokyo.size() / 2);
    EXPECT_LT(tokyo.size(), allOfTokyo.size());
    for (const auto& [key, value] : tokyo) EXPECT_EQ(allOfTokyo.count(key), 1u) << key;

    // The log of failed pages is a Linux text file.
    const std::string log = ReadText(root + "/cache/tv_grab_jp_kestrel/kestrel.log");
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_NE(log.find(reinterpret_cast<const char*>(u8"ダウンロード失敗(") + failed + ")"),
              std::string::npos)
        << log;
}

TEST_F(GrabberE2eTest, DaysPastTheWindowAreNamedAndTheOthersWritten) {
    const Shell r = Grab("--offset 20 --days 15 --quiet");
    EXPECT_EQ(r.exitCode, 1);
    const TDateTime windowEnd = WindowStartOf(Today()) + (kWindowDays - 1);
    EXPECT_EQ(Err(), "tv_grab_jp_kestrel: no listings for " + FormatIsoDate(windowEnd + 1) +
                         " to " + FormatIsoDate(Today() + 34) + ": beyond the site's window\n");
    ExpectSameProgrammes(Programmes(r.out), Truth({"tokyo", "nawa"}, Today() + 20, windowEnd));
    std::ofstream(root + "/out.xml", std::ios::binary) << r.out;
    const Shell valid = RunShell("tv_validate_file '" + root + "/out.xml'");
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
}

TEST_F(GrabberE2eTest, AnOutputEndingInGzIsCompressed) {
    const Shell plain = Grab("--days 1 --quiet");
    ASSERT_EQ(plain.exitCode, 0) << Err();
    const std::string gz = root + "/listings.xml.gz";
    const Shell r = Grab("--days 1 --quiet --output '" + gz + "'");
    ASSERT_EQ(r.exitCode, 0) << Err();
    EXPECT_EQ(ReadText(gz).substr(0, 2), "\x1f\x8b");
    const Shell back = RunShell("zcat '" + gz + "' >'" + root + "/back.xml'");
    ASSERT_EQ(back.exitCode, 0) << back.out;
    const Shell valid = RunShell("tv_validate_file '" + root + "/back.xml'");
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
    EXPECT_EQ(ReadText(root + "/back.xml"), plain.out);
}

TEST_F(GrabberE2eTest, AnOutputThatCannotBeWrittenLeavesWhatWasThere) {
    // A folder in the way.
    fs::create_directories(root + "/folder.xml");
    std::ofstream(root + "/folder.xml/kept") << "kept";
    Shell r = Grab("--days 1 --quiet --output '" + root + "/folder.xml'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Err(), "tv_grab_jp_kestrel: cannot write " + root + "/folder.xml: Is a directory\n");
    EXPECT_EQ(ReadText(root + "/folder.xml/kept"), "kept");

    // A full disk, played by a file size limit that the pages and the stages' files keep within
    // and ten days of listings do not.
    const Shell whole = Grab("--days 10 --quiet");
    ASSERT_EQ(whole.exitCode, 0) << Err();
    std::ofstream(root + "/out.xml") << "the listings before";
    r = Grab("--days 10 --quiet --output '" + root + "/out.xml'",
             "prlimit --fsize=" + std::to_string(whole.out.size() * 3 / 4) + " ");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Err(), "tv_grab_jp_kestrel: cannot write " + root + "/out.xml: File too large\n");
    EXPECT_EQ(ReadText(root + "/out.xml"), "the listings before");
    for (const auto& e : fs::directory_iterator(root)) {
        EXPECT_EQ(e.path().filename().string().find(".out.xml"), std::string::npos) << e.path();
    }
}

TEST_F(GrabberE2eTest, AnUnknownOptionFailsWithTheUsage) {
    const Shell r = Grab("--ahdmegkeja");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Err().find("unknown option '--ahdmegkeja'\nusage: tv_grab_jp_kestrel"),
              std::string::npos)
        << Err();
}

// One grab at a time on a page cache, with the lock another grabber of this name takes (flock on
// the cache's "lock"); a cache that cannot be made is said to be so.
TEST_F(GrabberE2eTest, ACacheInUseOrUnwritableEndsTheGrabBeforeItStarts) {
    const std::string cache = root + "/cache/tv_grab_jp_kestrel";
    fs::create_directories(cache);
    const int fd = ::open((cache + "/lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Shell r = Grab("--days 1 --quiet");
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Err(), "tv_grab_jp_kestrel: another tv_grab_jp_kestrel is using " + cache + "\n");

    // The cache's folder is a file.
    fs::remove_all(root + "/cache");
    std::ofstream(root + "/cache") << "in the way";
    r = Grab("--days 1 --quiet");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Err(), "tv_grab_jp_kestrel: cannot write to " + cache + "\n");
    // Free again once a grab has ended.
    fs::remove(root + "/cache");
    EXPECT_EQ(Grab("--days 1 --quiet").exitCode, 0) << Err();
    const int again = ::open((cache + "/lock").c_str(), O_RDWR);
    ASSERT_GE(again, 0);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
}

TEST_F(GrabberE2eTest, ASiteThatAnswersNothingIsAnErrorWithNoListings) {
    // No retries: each refused page would otherwise be tried again after its waits.
    Config("area=tokyo\nkestrel.Retries=0\n",
           "http://127.0.0.1:" + std::to_string(FreePort()) + "/");
    const Shell r = Grab("--days 1 --quiet");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Err().find("no listing page could be fetched from http://127.0.0.1:"),
              std::string::npos)
        << Err();
}

TEST_F(GrabberE2eTest, ConfigureAsksAndWritesTheConfigFile) {
    // Areas by JIS number and code, the base address without its slash; every channel taken.
    const Shell r =
        Configure("14 osaka\n" + site.base.substr(0, site.base.size() - 1) + "\n2\n\n\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string conf = ReadText(DefaultConfig());
    const std::string settings =
        "# tv_grab_jp_kestrel configuration (tv_grab_jp_kestrel --configure)\n"
        "area=kanagawa\narea=osaka\nbase-url=" +
        site.base + "\nhand-over-wait-ms=2\ntimeout=60\nproxy=\n";
    ASSERT_EQ(conf.substr(0, settings.size()), settings) << conf;
    EXPECT_TRUE(std::regex_match(conf.substr(settings.size()),
                                 std::regex("(channel=[0-9a-f]{8}\\.kanagawa\\.kestrel\n)+"
                                            "(channel=[0-9a-f]{8}\\.osaka\\.kestrel\n)+")))
        << conf;
    EXPECT_NE(r.out.find("  14 kanagawa Kanagawa"), std::string::npos) << r.out;
    // The default config file is the one a plain grab reads.
    const Shell grab = RunShell(Env() + KESTREL_GRABBER_EXE + " --days 1 --quiet");
    EXPECT_EQ(grab.exitCode, 0) << grab.out;
    EXPECT_NE(grab.out.find(".osaka.kestrel"), std::string::npos);
}

TEST_F(GrabberE2eTest, TheChannelsChosenInTheDialogueAreTheOnesGrabbed) {
    // Tokyo: the first and third channel, then none of the others.
    const Shell r = Configure("13 nawa\n" + site.base + "\n1\n\n\ny\nn\nyes\nnone\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> chosen, refused;
    std::istringstream conf(ReadText(DefaultConfig()));
    for (std::string line; std::getline(conf, line);) {
        if (line.rfind("channel=", 0) == 0) chosen.insert(line.substr(8));
        if (line.rfind("channel!", 0) == 0) refused.insert(line.substr(8));
    }
    ASSERT_EQ(chosen.size(), 2u) << r.out;
    EXPECT_GE(refused.size(), 4u);
    for (const std::string& id : chosen) EXPECT_NE(id.find(".tokyo."), std::string::npos) << id;

    const Shell grab = RunShell(Env() + KESTREL_GRABBER_EXE + " --days 1 --quiet", false);
    ASSERT_EQ(grab.exitCode, 0);
    EXPECT_EQ(ChannelIds(grab.out), chosen);
    const std::vector<std::string> programmes = Elements(grab.out, "programme");
    EXPECT_GT(programmes.size(), 20u);
    for (const std::string& p : programmes) EXPECT_EQ(chosen.count(Attribute(p, "channel")), 1u);
    // The channel list is the site's whatever the config chose.
    const Shell all = RunShell(Env() + KESTREL_GRABBER_EXE + " --list-channels --quiet", false);
    EXPECT_EQ(ChannelIds(all.out).size(), chosen.size() + refused.size());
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
    EXPECT_NE(std::string(line).find(": 1 page\n"), std::string::npos) << line;
    // Meanwhile the grab's work folder is there, and only its user's.
    const std::vector<fs::path> work(fs::directory_iterator(root + "/tmp"), {});
    EXPECT_EQ(work.size(), 1u);
    for (const fs::path& folder : work) {
        EXPECT_EQ(folder.filename().string().rfind("tv_grab_jp_kestrel-", 0), 0u) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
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

// A relative XDG_CACHE_HOME is ignored, as the XDG rules say: the cache goes to ~/.cache, not
// below the folder the grabber was started in.
TEST_F(GrabberE2eTest, ARelativeCacheHomeIsIgnored) {
    fs::create_directories(root + "/started-here");
    const Shell r =
        RunShell("cd '" + root + "/started-here' && HOME='" + root +
                     "/home' XDG_CACHE_HOME=relative/cache timeout 120 " + KESTREL_GRABBER_EXE +
                     " --config-file '" + root + "/grabber.conf' --days 1 --quiet >/dev/null 2>'" +
                     root + "/err.txt'",
                 false);
    EXPECT_EQ(r.exitCode, 0) << Err();
    EXPECT_FALSE(fs::exists(root + "/started-here/relative"));
    EXPECT_TRUE(fs::exists(root + "/home/.cache/tv_grab_jp_kestrel/Cache/tokyo"));
}

}  // namespace
}  // namespace kestrel::testing
