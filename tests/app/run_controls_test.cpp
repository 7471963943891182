// The run buttons' handlers on their own: what each press does to the flags, the buttons, the
// status line, the log and the workers, and how a pause waits.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/form_dll.h"
#include "download/download_workers.h"
#include "download/http_get.h"
#include "support/fakes.h"
#include "support/recording_view.h"

namespace kestrel {
namespace {

using testing::RecordingView;

// Counts pumps and waits; the nth wait runs the nth step (a press arriving in that wait).
class StepDispatcher : public platform::Dispatcher {
  public:
    std::vector<std::function<void()>> steps;
    int pumps = 0;
    // One entry for each wait, so the size is also the number of waits.
    std::vector<uint64_t> deadlines;

    void pump() override { ++pumps; }
    void waitUntil(uint64_t deadline) override {
        // Taken before the push, so the first wait has n = 0 and runs steps[0].
        const size_t n = deadlines.size();
        deadlines.push_back(deadline);
        if (n < steps.size()) {
            steps[n]();
        } else if (onLastStep) {
            // Nothing else can end a pause in a single-threaded test. The failure is recorded
            // first, then onLastStep ends the loop so that the test finishes instead of hanging.
            ADD_FAILURE() << "the pause outlived its presses";
            onLastStep();
        }
    }
    // Runs the function at once on the calling thread, as the tests have no separate window
    // thread.
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
    std::function<void()> onLastStep;
};

class RunControlsTest : public ::testing::Test {
  protected:
    RunControlsTest() {
        // A start other than zero, so that a deadline computed from the clock can be told from a
        // bare duration.
        clock.ticks = 5000;
        form.LogFile1().SetLogFileName("C:\\Host\\olm.log");
        form.LogFile1().SetActive(true);
        // Setting the stop flag is what lets a pause with no steps left return.
        ui.onLastStep = [this] { form.State().StopFlag = true; };
    }

    // The lines after START and Version.
    std::vector<std::string> logLines() {
        // Splits at CR LF, so text after the last line end is not returned. The log must already
        // hold its two opening lines, because they are erased without a check.
        std::vector<std::string> lines;
        const std::string& text = fs.files["C:\\Host\\olm.log"];
        size_t pos = 0, end;
        while ((end = text.find("\r\n", pos)) != std::string::npos) {
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }

    // Six parked workers; those named are busy.
    void makeWorkers(const std::vector<int>& busy) {
        for (int i = 0; i < kWorkerCount; ++i)
            WorkersOf(form.State())[i] = std::make_shared<THTTPGet>(i);
        for (int i : busy) WorkersOf(form.State())[i]->Idle = false;
    }
    // Numbers of the workers told to end, in rising order. It reads every slot, so makeWorkers
    // must have run first.
    std::vector<int> terminated() {
        std::vector<int> out;
        for (int i = 0; i < kWorkerCount; ++i) {
            if (WorkersOf(form.State())[i]->Terminated()) out.push_back(i);
        }
        return out;
    }

    testing::MemoryFileSystem fs;
    testing::FixedClock clock;
    testing::FixedProcess proc;
    StepDispatcher ui;
    platform::ScopedServices scope{
        {.fs = &fs, .clock = &clock, .dispatcher = &ui, .process = &proc}};
    RecordingView view;
    TFormDLL form{view};
};

TEST_F(RunControlsTest, StopDisablesTheRunButtonsInOrderLogsAndEndsTheBusyWorkersOnly) {
    makeWorkers({1, 4});
    form.PressRunButton(RunButton::Stop);

    EXPECT_TRUE(form.State().StopFlag);
    EXPECT_EQ(view.changes,
              (std::vector<std::string>{"Play off", "Stop off", "Skip off", "Pause off"}));
    EXPECT_EQ(logLines(), std::vector<std::string>{"停止ボタン押下"});
    // Workers 0, 2, 3 and 5 are idle and must be left alone.
    EXPECT_EQ(terminated(), (std::vector<int>{1, 4}));
}

TEST_F(RunControlsTest, ClosingTheWindowStopsLikeStopWithoutButtonsOrLogLine) {
    // The first and the last worker, so a loop that misses either end of the range would be
    // noticed.
    makeWorkers({0, 5});
    form.FormClose();

    EXPECT_TRUE(form.State().StopFlag);
    EXPECT_TRUE(view.changes.empty());
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(terminated(), (std::vector<int>{0, 5}));
}

TEST_F(RunControlsTest, StopAndCloseBeforeTheWorkersExistTouchNoWorker) {
    form.FormClose();
    form.PressRunButton(RunButton::Stop);
    EXPECT_TRUE(form.State().StopFlag);
    // Neither handler creates the workers just to stop them.
    EXPECT_EQ(form.State().Workers, nullptr);
}

TEST_F(RunControlsTest, SkipMarksTheStatusOnceAndLogsEveryPress) {
    view.statusText = "番組表をダウンロード中";
    form.PressRunButton(RunButton::Skip);
    EXPECT_TRUE(form.State().SkipFlag);
    // Clearing the flag by hand shows that the mark is held back by the status text already
    // carrying it, not by SkipFlag.
    form.State().SkipFlag = false;  // the stage moved on; the status stayed
    form.PressRunButton(RunButton::Skip);
    EXPECT_EQ(view.statusText, "番組表をダウンロード中スキップ...");
    EXPECT_TRUE(form.State().SkipFlag);

    view.statusText = "番組表を解析中";  // the next stage's title
    // A new title has no mark yet, so it gets one. That makes three presses and three log lines,
    // but one mark for each title.
    form.PressRunButton(RunButton::Skip);
    EXPECT_EQ(view.statusText, "番組表を解析中スキップ...");
    EXPECT_EQ(logLines(), std::vector<std::string>(3, "スキップボタン押下"));
    EXPECT_TRUE(view.changes.empty());
    EXPECT_FALSE(form.State().StopFlag);
}

// One way to end a pause, with the values StopFlag and SkipFlag must have afterwards.
struct PauseEnd {
    const char* name;
    std::function<void(TFormDLL&)> press;
    bool stop, skip;
};

class PauseTest : public RunControlsTest, public ::testing::WithParamInterface<PauseEnd> {};

// The pause blocks in waits (never a bare pump) until a press that ends it arrives.
TEST_P(PauseTest, HoldsInBlockingWaitsUntilAPressEndsIt) {
    const PauseEnd& end = GetParam();
    std::vector<std::string> during;
    // The first wait ends without a press, so the pause has to wait again; the second wait
    // delivers the press. The button changes are copied in the first wait, before the ending adds
    // its own.
    ui.steps = {[&] {
                    during = view.changes;
                    clock.ticks += 60000;  // a long wait: nothing arrived
                },
                [&] {
                    EXPECT_TRUE(form.State().PauseFlag);
                    end.press(form);
                }};
    form.PressRunButton(RunButton::Pause);

    EXPECT_EQ(during, (std::vector<std::string>{"Play on", "Pause off"}));
    // A loop of pumps would also hold the pause, but it would keep the processor busy.
    EXPECT_EQ(ui.pumps, 0);
    ASSERT_EQ(ui.deadlines.size(), 2u);
    EXPECT_GT(ui.deadlines[0], 5000u);
    // The clock stood at 5000 + 60000 = 65000 by then. A deadline computed once, before the first
    // wait, could already have passed and would make later waits return at once.
    EXPECT_GT(ui.deadlines[1], 65000u);
    // Pause is enabled again even after Stop, until the run ends.
    EXPECT_EQ(view.enabled[RunButton::Play], false);
    EXPECT_EQ(view.enabled[RunButton::Pause], true);
    EXPECT_EQ(form.State().StopFlag, end.stop);
    EXPECT_EQ(form.State().SkipFlag, end.skip);
}

// Escape gives the same flags as Stop here because Stop is still enabled during a pause. The last
// argument names the cases, and googletest accepts only letters, digits and underscores in such
// names.
INSTANTIATE_TEST_SUITE_P(
    Ends, PauseTest,
    ::testing::Values(
        PauseEnd{"Resume", [](TFormDLL& f) { f.PressRunButton(RunButton::Play); }, false, false},
        PauseEnd{"Stop", [](TFormDLL& f) { f.PressRunButton(RunButton::Stop); }, true, false},
        PauseEnd{"Skip", [](TFormDLL& f) { f.PressRunButton(RunButton::Skip); }, false, true},
        PauseEnd{"Escape", [](TFormDLL& f) { f.CancelKeyPressed(); }, true, false},
        PauseEnd{"Close", [](TFormDLL& f) { f.FormClose(); }, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControlsTest, PauseAfterStopReturnsAtOnce) {
    form.PressRunButton(RunButton::Stop);
    view.enabled[RunButton::Pause] = true;  // as a pause that ended by Stop leaves it
    // Stop has recorded four changes of its own, which would hide those made by the pause.
    view.changes.clear();
    form.PressRunButton(RunButton::Pause);
    EXPECT_TRUE(ui.deadlines.empty());
    // The buttons go through the full pause and resume sequence although no wait takes place
    // between the two halves.
    EXPECT_EQ(view.changes,
              (std::vector<std::string>{"Play on", "Pause off", "Play off", "Pause on"}));
    EXPECT_TRUE(form.State().PauseFlag);  // only Resume clears it
}

TEST_F(RunControlsTest, ADisabledButtonDoesNothing) {
    for (RunButton b : {RunButton::Play, RunButton::Pause, RunButton::Skip, RunButton::Stop}) {
        view.enabled[b] = false;
    }
    // Set beforehand so that a Play press that got through would show by clearing it; the other
    // buttons would show by setting a flag, waiting or logging.
    form.State().PauseFlag = true;
    for (RunButton b : {RunButton::Play, RunButton::Pause, RunButton::Skip, RunButton::Stop}) {
        form.PressRunButton(b);
    }
    EXPECT_TRUE(form.State().PauseFlag);
    EXPECT_FALSE(form.State().StopFlag);
    EXPECT_FALSE(form.State().SkipFlag);
    EXPECT_TRUE(ui.deadlines.empty());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(RunControlsTest, EscapePressesStopWhileItIsEnabledThenNothing) {
    struct Case {
        const char* name;
        bool stop, skip;          // enabled before Escape
        bool used, stops, skips;  // what Escape did
    };
    // Escape tries Stop first and falls back to Skip. With Stop disabled and Skip enabled it sets
    // SkipFlag alone and returns true; with both disabled it returns false.
    const Case cases[] = {
        {"both enabled", true, true, true, true, false},
        {"Stop disabled", false, true, true, false, true},
        {"both disabled", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is shared by the cases, so a flag left by the one before would be taken for
        // this one's result.
        form.State().StopFlag = form.State().SkipFlag = false;
        view.enabled[RunButton::Stop] = c.stop;
        view.enabled[RunButton::Skip] = c.skip;
        EXPECT_EQ(form.CancelKeyPressed(), c.used);
        EXPECT_EQ(form.State().StopFlag, c.stops);
        EXPECT_EQ(form.State().SkipFlag, c.skips);
    }
    // After Stop both cancel buttons are disabled: a second Escape does nothing.
    form.State().StopFlag = false;
    view.enabled[RunButton::Stop] = view.enabled[RunButton::Skip] = true;
    EXPECT_TRUE(form.CancelKeyPressed());
    EXPECT_FALSE(form.CancelKeyPressed());
    // The log gathers over the whole test: Stop from the first case, Skip from the second and Stop
    // from the last part. The two presses that returned false left no line.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"停止ボタン押下", "スキップボタン押下", "停止ボタン押下"}));
}

}  // namespace
}  // namespace kestrel
