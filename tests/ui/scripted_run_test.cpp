// Whole runs of the native front end (console view, first activation, the four stages) on
// simulated time, driven by scripted button presses that arrive through the dispatcher as
// clicks do. The listing site is a scripted HTTP client; the workers are real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/form_dll.h"
#include "download/download_workers.h"
#include "download/stage_fixture.h"
#include "support/fakes.h"
#include "ui/console/console_view.h"
#include "ui/console/press_script.h"

namespace kestrel::testing {
namespace {

// The configured ListingBaseUrl and the expected addresses from Url() both come from this value,
// so they can't drift apart. The closing slash matters because Url() appends the path directly.
const std::string kBase = "http://listing.test/";

// Both arguments count from zero: day is added to kWindowStart, slot indexes kSlots. Url(2, 0) is
// therefore the first page of 3 January, the page at which the scripted presses on 01月03日 act.
std::string Url(int day, int slot) {
    return kBase + "tokyo/table/" + FormatMmdd(kWindowStart + day) + kSlots[slot] + "tb.htm";
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The console's output, read back as lines.
class Output {
  public:
    Output() : file_(open_memstream(&buffer_, &size_)) {}
    // The stream may still move or grow the buffer until it is closed, so fclose comes first; the
    // memory then belongs to the caller and must be freed.
    ~Output() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* file() const { return file_; }
    // Returns the complete lines that start with prefix, with the prefix left on; an empty prefix
    // matches all of them. Text after the last newline is left out.
    std::vector<std::string> lines(const std::string& prefix = "") {
        // open_memstream brings buffer_ and size_ up to date only on a flush or close; without
        // this the copy below could miss recent output or use a stale pointer.
        std::fflush(file_);
        std::vector<std::string> out;
        const std::string text(buffer_, size_);
        size_t pos = 0, end;
        while ((end = text.find('\n', pos)) != std::string::npos) {
            std::string line = text.substr(pos, end - pos);
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
            pos = end + 1;
        }
        return out;
    }

  private:
    // The order of these three matters: open_memstream stores through the addresses of buffer_ and
    // size_, so their initialisers have to run before file_ opens the stream.
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

class ScriptedRunTest : public ::testing::Test {
  protected:
    ScriptedRunTest()
        : time(EncodeDate(2005, 1, 6) + EncodeTime(10, 0)),
          http(time),
          fs(tmp.path() + "/host/olm.ini"),
          view(output.file()),
          form(view) {
        host = tmp.path() + "/host";
        std::filesystem::create_directories(host + "/plugin");
        std::filesystem::create_directories(tmp.path() + "/temp");
        // Paths as Windows gives them; the file system layer turns '\' into '/'.
        proc.program = Backslashed(host + "/plugin/kestrel");
        proc.temp = Backslashed(tmp.path() + "/temp/");
        config.set("TSetup", "DataDir_Text", Backslashed(host));
        config.set("TSetup", "TimeOut_Text", "60");
        config.set("TSetup.DataList_Items", "Count", "1");
        config.dataSet(0, {12});  // Tokyo
        config.set("Kestrel", "ListingBaseUrl", kBase);
        config.set("Kestrel", "HandOverWaitMs", "1000");
        // Counts workers that exist and are not idle, skipping empty slots. It is asked during the
        // run, so it reads the form's current state each time instead of a copied list.
        time.setBusyCount([this] {
            int n = 0;
            for (const auto& w : WorkersOf(form.State())) n += w && !w->Idle;
            return n;
        });
    }
    // The callback reads form, which is destroyed before time because it is declared later;
    // clearing it here keeps time from calling into a destroyed form.
    ~ScriptedRunTest() override { time.setBusyCount(nullptr); }

    static std::string Backslashed(std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    // The front end's run with these presses, as ConsoleShell wires it.
    void run(const std::string& presses) {
        // The settings reach the program through this file, so a test that changes config must do
        // so before calling run().
        WriteFile(host + "/olm.ini", config.text());
        PressScript script(
            ParsePressScript(presses), form,
            [this](uint64_t delayMs, std::function<void()> fn) {
                // The script gives a delay relative to now, while time.at takes an absolute tick.
                // A press with after:60000 issued at tick 36000 is queued for 96000.
                time.at(time.tickMs() + delayMs, std::move(fn));
            },
            output.file());
        // The script is connected before the form is created and started before activation, so
        // that status and detail texts from the run can trigger its presses.
        view.onStatus = [&](const std::string& t) { script.onStatus(t); };
        view.onDetail = [&](const std::string& t) { script.onDetail(t); };
        form.FormCreate();
        script.start();
        form.FormActivate();
        form.FormClose();
        // Both callbacks refer to the local script, which ends with this function while view lives
        // on.
        view.onStatus = view.onDetail = nullptr;
        form.LogFile1().SetActive(false);
    }

    // Log lines between the product line and the END line.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        const std::string text = ReadFile(host + "/olm.log");
        size_t pos = 0, end;
        while ((end = text.find("\r\n", pos)) != std::string::npos) {
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        // Three lines are dropped at the front and one at the back. Fewer than four would make the
        // iterator range run backwards; exactly four give an empty result.
        if (lines.size() < 4) return {};
        return std::vector<std::string>(lines.begin() + 3, lines.end() - 1);
    }

    std::vector<FakeRequest> byStart() {
        std::vector<FakeRequest> r = http.requests();
        // Stable, so requests that started on the same tick keep the order in which the fake
        // client listed them.
        std::stable_sort(r.begin(), r.end(), [](const FakeRequest& a, const FakeRequest& b) {
            return a.startMs < b.startMs;
        });
        return r;
    }

    std::vector<std::string> cachedPages() {
        std::vector<std::string> names;
        const std::string folder = host + "/Cache/tokyo";
        // directory_iterator throws on a missing folder; a run that cached nothing counts as an
        // empty list instead.
        if (!Exists(folder)) return names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        // Directory order is unspecified, so sorting is what makes the result comparable with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder tmp;
    VirtualTime time;
    FakeHttp http;
    HostFolderFs fs;
    testing::FixedProcess proc;
    // Holds pointers to the fakes above, so it must follow them. The view and the form come after
    // it and are destroyed while the services are still in place.
    platform::ScopedServices services{
        {.fs = &fs, .clock = &time, .dispatcher = &time, .process = &proc, .http = &http}};
    Output output;
    ConsoleView view;
    TFormDLL form;
    HostConfig config;
    std::string host;
};

// The window runs from 1 to 29 January although the clock starts on the 6th: 29 days of 9 slots
// make the 261 pages of a full run.
const std::string kStartLine = "ケストレル 1月1日(土)～1月29日(土)ダウンロード開始";

TEST_F(ScriptedRunTest, PauseHoldsTheDownloadUntilResumeAndHandsOverNothingMeanwhile) {
    run(U8(u8"pause@detail:01月03日;play@after:60000"));

    // The third day's first page went out at 36 s; the pause held the stage for 60 s there.
    const auto started = byStart();
    ASSERT_EQ(started.size(), 261u);
    for (size_t i = 0; i < started.size(); ++i) {
        // Start order is day by day, slot by slot: index 18 gives day 2, slot 0, the first page of
        // 3 January.
        ASSERT_EQ(started[i].url, Url(static_cast<int>(i) / 9, static_cast<int>(i) % 9)) << i;
    }
    EXPECT_EQ(started[18].startMs, 36000u);
    // 36000 plus the 60000 of the pause, plus 1000 before the next page starts.
    EXPECT_EQ(started[19].startMs, 97000u);
    EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    EXPECT_EQ(output.lines("button: "),
              (std::vector<std::string>{U8(u8"button: 再開 on"), U8(u8"button: 一時停止 off"),
                                        U8(u8"button: 再開 off"), U8(u8"button: 一時停止 on"),
                                        // the end of the run
                                        U8(u8"button: 停止 off"), U8(u8"button: スキップ off"),
                                        U8(u8"button: 一時停止 off")}));
    const auto log = logLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), kStartLine);
    // Pause and resume leave no button line in the log, unlike Skip and Stop.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("ボタン") != l.npos; }),
              0);
}

TEST_F(ScriptedRunTest, SkipPassesOverTheRestOfTheDayAndMarksTheStatusOnce) {
    run(U8(u8"skip@detail:01月03日;skip@after:0"));

    std::vector<std::string> expected;
    for (int d = 0; d <= 28; ++d) {
        for (int s = 0; s < 9; ++s) {
            // Day 2 keeps just slot 0, already requested when the skip came. Its other eight pages
            // are missing, so 261 - 8 = 253.
            if (d != 2 || s == 0) expected.push_back(Url(d, s));
        }
    }
    EXPECT_EQ(http.urls(), expected);
    EXPECT_EQ(form.State().FetchedPages.size(), 253u);
    const auto log = logLines();
    ASSERT_GE(log.size(), 4u);
    // Each of the two skips is logged, yet the status line below gains its skip mark once.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{kStartLine, "スキップボタン押下", "スキップボタン押下",
                                        "ケストレル 1月1日(土)～1月29日(土)ダウンロード終了"}));
    const auto status = output.lines("status: ");
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 3),
              (std::vector<std::string>{U8(u8"status: 番組表をダウンロード中"),
                                        U8(u8"status: 番組表をダウンロード中スキップ..."),
                                        U8(u8"status: 番組表を解析中")}));
    const auto detail = output.lines("detail: ");
    const auto third = std::find(detail.begin(), detail.end(),
                                 U8(u8"detail: 東京  01月03日(月)をダウンロード中..."));
    ASSERT_NE(third, detail.end());
    ASSERT_NE(third + 1, detail.end());
    EXPECT_EQ(*(third + 1), U8(u8"detail: 東京  01月04日(火)をダウンロード中..."));
}

struct StopCase {
    const char* name;
    const char8_t* presses;  // UTF-8, as the console takes them
    bool logged;             // "停止ボタン押下"
    std::vector<std::string> buttons;
};

class StopTest : public ScriptedRunTest, public ::testing::WithParamInterface<StopCase> {};

// Three pages are in flight when the run is stopped at 36 s.
TEST_P(StopTest, EndsTheRunAtOnceAndDeletesEveryPageItFetched) {
    const StopCase& c = GetParam();
    // Pages start two seconds apart but take five, so they overlap: at 36 s those begun at 32, 34
    // and 36 s are still open, while the one from 30 s ended at 35.
    http.byDefault(FakePage::Slow(5000));
    // A page for 21 January, which a run stopped on the 3rd never reaches. Its survival shows that
    // the clean-up deletes the run's own pages and not the whole folder.
    const std::string kept = "kestrel" + FormatMmdd(kWindowStart + 20) + "01tb.htm";
    WriteFile(host + "/Cache/tokyo/" + kept, "cached by an earlier run");
    run(U8(c.presses));

    const auto requests = http.requests();
    int aborted = 0;
    for (const auto& r : requests) {
        if (r.outcome == platform::HttpOutcome::Aborted) {
            ++aborted;
            EXPECT_EQ(r.endMs, 36000u) << r.url;
        }
    }
    EXPECT_EQ(aborted, 3);
    // Two full days of 9 and the first page of the third make 19; less the 3 aborted, 16 were
    // fetched.
    EXPECT_EQ(requests.size(), 19u);
    // The page begun at 36 s would have lasted until 41 s, so an end before 40 s rules out waiting
    // for it.
    EXPECT_LT(time.elapsedMs(), 40000u) << "nothing waited for the busy workers";
    EXPECT_EQ(form.State().FetchedPages.size(), 16u);
    EXPECT_EQ(cachedPages(), std::vector<std::string>{kept});

    const auto log = logLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), kStartLine);
    // The exact count also shows that the second Escape adds no line.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("停止ボタン押下")), c.logged ? 1 : 0);
    EXPECT_NE(
        std::find_if(log.begin(), log.end(),
                     [](const std::string& l) { return l.find("ダウンロード終了") != l.npos; }),
        log.end());
    EXPECT_EQ(output.lines("button: "), c.buttons);
    const auto status = output.lines("status: ");
    EXPECT_EQ(status.back(), U8(u8"status: 終了処理中"));
    EXPECT_EQ(output.lines("progress: ").back(), "progress: 100");
}

// Without a pause the Resume button never changes, so it has no line here.
const std::vector<std::string> kStopButtons = {
    U8(u8"button: 停止 off"), U8(u8"button: スキップ off"), U8(u8"button: 一時停止 off")};

INSTANTIATE_TEST_SUITE_P(
    Presses, StopTest,
    ::testing::Values(
        StopCase{"Stop", u8"stop@detail:01月03日", true, kStopButtons},
        // Escape presses Stop; a second Escape finds both cancel buttons disabled.
        StopCase{"EscapeTwice", u8"escape@detail:01月03日;escape@after:0", true, kStopButtons},
        // Closing the window: no log line; the buttons go off at the run's end.
        StopCase{"Close", u8"close@detail:01月03日", false, kStopButtons},
        // The ended pause enables Pause again until the run ends.
        StopCase{"PauseThenStop",
                 u8"pause@detail:01月03日;stop@after:0",
                 true,
                 {U8(u8"button: 再開 on"), U8(u8"button: 一時停止 off"), U8(u8"button: 再開 off"),
                  U8(u8"button: 停止 off"), U8(u8"button: スキップ off"),
                  U8(u8"button: 一時停止 on"), U8(u8"button: 一時停止 off")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares positions in the whole output, since the button list alone, the same as for Stop, can't
// show when the buttons went off relative to the closing status.
TEST_F(ScriptedRunTest, ClosingTheWindowTurnsTheButtonsOffOnlyAfterTheRun) {
    http.byDefault(FakePage::Slow(5000));
    run(U8(u8"close@detail:01月03日"));
    const auto lines = output.lines();
    const auto end = std::find(lines.begin(), lines.end(), U8(u8"status: 終了処理中"));
    const auto off = std::find(lines.begin(), lines.end(), U8(u8"button: 停止 off"));
    EXPECT_LT(end, off);
}

}  // namespace
}  // namespace kestrel::testing
