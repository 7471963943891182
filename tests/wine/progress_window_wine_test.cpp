// kestrel.exe's progress window under Wine, during runs against the local listing site: its shape
// and face on the screen, its run buttons pressed through wine-driver.exe, its Home and About
// buttons, and where it opens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "bmp_file.h"
#include "region_data.h"
#include "screenshot.h"
#include "ui/win32/about_links.h"
#include "window_test_support.h"

namespace kestrel::testing::wine {
namespace {

using namespace kestrel::ui;
using ::testing::HasSubstr;

constexpr int kWidth = 445;
constexpr int kHeight = 183;

bool Inside(int x, int y, const kestrel::region::Rect& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class ProgressWindowTest : public WindowTest {};

// Day 10 on stalls, so the run stays on it with every worker busy and the bar at 33.
TEST_F(ProgressWindowTest, AScreenshotShowsTheCardsOutlineTheProductNameTheStatusAndTheBar) {
    std::vector<std::string> rules;
    for (int d = 9; d <= 28; ++d)
        rules.push_back("tokyo/table/" + Mmdd(WindowDay(d)) + "*tb.htm stall 60000");
    startSite(rules);
    writeConfig(20, 0);
    const Image desktop = Screenshot("desktop");
    ASSERT_GT(desktop.width, 0);
    startRun();
    ASSERT_TRUE(WaitUntil(
        [&] { return detail().find(DetailDay(WindowDay(9))) != std::string::npos; }, 60000))
        << detail();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests(Mmdd(WindowDay(9))) == 6; }, 20000));
    ::usleep(500000);  // the last repaints
    const Image shot = Screenshot("progress_window");
    ASSERT_EQ(shot.width, desktop.width);

    // No border, no title bar: the window is its 445 x 183 client area, at the first run's
    // place, shaped by the stored region data.
    const WindowPlace place = PlaceOf(kProgressTitle);
    ASSERT_TRUE(place.found);
    EXPECT_EQ(place.window.left, 309);
    EXPECT_EQ(place.window.top, 149);
    EXPECT_EQ(place.window.width(), kWidth);
    EXPECT_EQ(place.window.height(), kHeight);
    EXPECT_EQ(place.client.left, place.window.left);
    EXPECT_EQ(place.client.top, place.window.top);
    kestrel::region::RegionData stored;
    ASSERT_TRUE(kestrel::region::DecodeRegionData(
        kestrel::region::ReadFileBytes(KESTREL_RESOURCES "/window_region.bin"), stored));
    ASSERT_EQ(stored.rects.size(), 34u);
    std::vector<std::string> storedLines;
    for (const auto& r : stored.rects) {
        storedLines.push_back(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                              std::to_string(r.right) + " " + std::to_string(r.bottom));
    }
    EXPECT_EQ(Lines(RunDriver({"window-region", kProgressTitle}).output), storedLines);

    // Outside the region the desktop shows; inside, the picture, except where a control or a
    // label's text lies.
    const kestrel::region::Picture picture = kestrel::region::ReadBmp(
        kestrel::region::ReadFileBytes(KESTREL_RESOURCES "/progress_background.bmp"));
    ASSERT_EQ(picture.bitsPerPixel, 24);
    auto pictureAt = [&](int x, int y) {
        const uint8_t* p = picture.Row(y) + x * 3;
        return Rgb{p[2], p[1], p[0]};
    };
    const std::vector<kestrel::region::Rect> drawn = {
        {16, 16, 180, 33},    // product name
        {24, 48, 377, 73},    // status line
        {24, 80, 440, 97},    // detail line
        {10, 104, 435, 116},  // progress bar
        {56, 138, 401, 163},  // run buttons
        {368, 48, 417, 73},   // Home, About
    };
    int outsideWrong = 0, insideWrong = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb seen = shot.at(place.window.left + x, place.window.top + y);
            const bool shaped = std::any_of(stored.rects.begin(), stored.rects.end(),
                                            [&](const auto& r) { return Inside(x, y, r); });
            if (!shaped) {
                ++outside;
                outsideWrong += seen != desktop.at(place.window.left + x, place.window.top + y);
            } else if (std::none_of(drawn.begin(), drawn.end(),
                                    [&](const auto& r) { return Inside(x, y, r); })) {
                insideWrong += seen != pictureAt(x, y);
            }
        }
    }
    EXPECT_GT(outside, 2000) << "the corners and the area right of the tab";
    EXPECT_EQ(outsideWrong, 0);
    EXPECT_EQ(insideWrong, 0);

    // Text over the picture: navy for the product name, black for the status line.
    auto count = [&](const kestrel::region::Rect& r, auto&& test) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const Rgb seen = shot.at(place.window.left + x, place.window.top + y);
                n += seen != pictureAt(x, y) && test(seen);
            }
        }
        return n;
    };
    EXPECT_GT(count(drawn[0], [](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 60; }), 40)
        << "the navy product name";
    EXPECT_GT(count(drawn[1], [](Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }), 60)
        << "the status line's text";
    // The bar covers the picture; its first third is filled, the rest is not.
    const int barY = place.window.top + 110;
    EXPECT_GT(count(drawn[3], [](Rgb) { return true; }), 425 * 12 * 9 / 10) << "an opaque bar";
    EXPECT_NE(shot.at(place.window.left + 60, barY), shot.at(place.window.left + 400, barY));

    const std::map<int, std::string> texts = ControlTexts(kProgressTitle);
    EXPECT_EQ(texts.at(kIdTitleLabel), U8(u8"ケストレルプラグイン"));
    EXPECT_EQ(texts.at(kIdStatusLabel), U8(u8"番組表をダウンロード中"));
    EXPECT_THAT(texts.at(kIdDetailLabel), HasSubstr(U8(u8"をダウンロード中...")));
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
}

TEST_F(ProgressWindowTest, PauseHandsOverNoPageUntilResume) {
    startSite();
    writeConfig(200);
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests() >= 3; }, 30000));
    // Posted: the handler holds the stage in its own message loop.
    ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonPause)}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return !ControlStates(kProgressTitle)[kIdButtonPause]; }, 5000));
    auto states = ControlStates(kProgressTitle);
    EXPECT_TRUE(states[kIdButtonPlay]);
    EXPECT_TRUE(states[kIdButtonStop]);
    ::usleep(500000);  // a page handed over just before the press
    const int paused = pageRequests();
    ::sleep(3);  // 7 or more pages without the pause
    EXPECT_EQ(pageRequests(), paused);
    EXPECT_EQ(ControlTexts(kProgressTitle)[kIdStatusLabel], U8(u8"番組表をダウンロード中"))
        << "the window answers while paused";

    ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonPlay)}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return pageRequests() > paused; }, 5000));
    states = ControlStates(kProgressTitle);
    EXPECT_FALSE(states[kIdButtonPlay]);
    EXPECT_TRUE(states[kIdButtonPause]);
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_EQ(CountLines(log(), "ボタン押下"), 0) << "Pause and Resume write no line";
}

// Pages go out every 3 s; Skip lands 0.4 s after the first day's second page went out.
TEST_F(ProgressWindowTest, SkipLogsItsLineAndMovesToTheNextDay) {
    startSite();
    writeConfig(1500);
    startRun();
    const std::string first = Mmdd(WindowDay(0)), second = Mmdd(WindowDay(1));
    ASSERT_TRUE(WaitUntil([&] { return pageRequests(first) == 2; }, 30000));
    ::usleep(400000);
    const Result skip = RunDriver({"click-wait", kProgressTitle, std::to_string(kIdButtonSkip)});
    ASSERT_EQ(skip.exitCode, 0);
    EXPECT_TRUE(ParseStates(skip.output)[kIdButtonSkip]) << "Skip stays enabled";

    EXPECT_TRUE(WaitUntil(
        [&] { return detail().find(DetailDay(WindowDay(1))) != std::string::npos; }, 10000));
    EXPECT_EQ(ControlTexts(kProgressTitle)[kIdStatusLabel],
              U8(u8"番組表をダウンロード中スキップ..."));
    EXPECT_TRUE(WaitUntil([&] { return pageRequests(second) >= 1; }, 10000));
    EXPECT_EQ(pageRequests(first), 2) << "the rest of the first day is passed over";
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_EQ(CountLines(log(), "スキップボタン押下"), 1);
}

struct EndCase {
    const char* name;
    bool stopButton;  // Stop pressed, else the window closed by the system
};

class EndRunTest : public ProgressWindowTest, public ::testing::WithParamInterface<EndCase> {};

// A page of day 21, cached by an earlier run, is kept; the pages of this run are deleted.
TEST_P(EndRunTest, EndsTheRunAndDeletesThePagesItFetched) {
    const EndCase& c = GetParam();
    const std::string kept = "kestrel" + Mmdd(WindowDay(20)) + "01tb.htm";
    std::filesystem::create_directories(folder.host() + "/Cache/tokyo");
    std::ofstream(folder.host() + "/Cache/tokyo/" + kept) << "cached by an earlier run";
    startSite();
    writeConfig(200);
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return cachedPages().size() >= 6; }, 30000));
    if (c.stopButton) {
        const Result stop =
            RunDriver({"click-wait", kProgressTitle, std::to_string(kIdButtonStop)});
        ASSERT_EQ(stop.exitCode, 0);
        // The run ends soon after the press, and the window with it: on a busy machine it can be
        // gone before the driver reads its buttons, and then there is nothing to read.
        const auto states = ParseStates(stop.output);
        if (!states.empty()) {
            for (int id : {kIdButtonPlay, kIdButtonStop, kIdButtonSkip, kIdButtonPause}) {
                EXPECT_FALSE(states.at(id)) << id;
            }
            EXPECT_TRUE(states.at(kIdButtonHome));
            EXPECT_TRUE(states.at(kIdButtonAbout));
        }
    } else {
        ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    }
    EXPECT_EQ(endOfRun(), 0);

    EXPECT_EQ(cachedPages(true), std::vector<std::string>{kept});
    EXPECT_GE(pageRequests(), 5);
    const std::string text = log();
    EXPECT_EQ(CountLines(text, "停止ボタン押下"), c.stopButton ? 1 : 0) << text;
    EXPECT_EQ(CountLines(text, "ダウンロード終了"), 1);
    EXPECT_EQ(CountLines(text, "--- END ---"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndRunTest,
                         ::testing::Values(EndCase{"StopButton", true},
                                           EndCase{"WindowClosed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand-over wait set beyond all reason: Stop still ends the run at once.
TEST_F(ProgressWindowTest, StopEndsAnEndlessHandOverWait) {
    startSite();
    writeConfig(2147483647);
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests() >= 1; }, 30000));
    const std::time_t pressed = std::time(nullptr);
    ASSERT_EQ(RunDriver({"click-wait", kProgressTitle, std::to_string(kIdButtonStop)}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_LT(std::time(nullptr) - pressed, 20) << "the wait ended with the press";
    EXPECT_EQ(pageRequests(), 1);
    EXPECT_EQ(CountLines(log(), "停止ボタン押下"), 1);
    EXPECT_EQ(CountLines(log(), "--- END ---"), 1);
}

// Escape presses Stop; the second Escape finds both cancel buttons disabled.
TEST_F(ProgressWindowTest, EscapeStopsTheRunOnce) {
    startSite({"tokyo/table/" + Mmdd(WindowDay(0)) + "07tb.htm stall 60000"});
    writeConfig(200, 0);
    startRun();
    ASSERT_TRUE(WaitUntil([&] { return pageRequests() >= 3; }, 30000));
    ASSERT_EQ(RunDriver({"key", kProgressTitle, "escape"}).exitCode, 0);
    RunDriver({"key", kProgressTitle, "escape"});
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_EQ(CountLines(log(), "停止ボタン押下"), 1);
    EXPECT_TRUE(cachedPages().empty());
}

TEST_F(ProgressWindowTest, HomeOpensTheListingSiteAndAboutShowsOneBoxWhileTheRunGoesOn) {
    startSite();
    writeConfig(200);
    startRun();
    ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonHome)}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return opened() == site.base + "\n"; }, 10000)) << opened();
    for (int press = 0; press < 2; ++press) {
        ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonAbout)}).exitCode, 0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return RunDriver({"count-windows", kAboutBoxTitle}).output == "1\n";
            },
            10000));
    }
    const int before = pageRequests();
    EXPECT_TRUE(WaitUntil([&] { return pageRequests() >= before + 3; }, 10000))
        << "the run goes on behind the box";
    EXPECT_EQ(RunDriver({"count-windows", kAboutBoxTitle}).output, "1\n");

    // Its link opens the home page; Escape hides it, and About shows the same box again.
    ASSERT_EQ(RunDriver({"click-label", kAboutBoxTitle, std::to_string(kIdAboutLabel3)}).exitCode,
              0);
    EXPECT_TRUE(WaitUntil([&] { return CountLines(opened(), kHomePageUrl) == 1; }, 10000))
        << opened();
    ASSERT_EQ(RunDriver({"key", kAboutBoxTitle, "escape"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunDriver({"count-windows", kAboutBoxTitle}).output == "0\n";
        },
        5000));
    ASSERT_EQ(RunDriver({"click", kProgressTitle, std::to_string(kIdButtonAbout)}).exitCode, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunDriver({"count-windows", kAboutBoxTitle}).output == "1\n";
        },
        10000));
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
}

// Dragging the status line moves the window; dragging a button does not. The next run opens
// where this one was left.
TEST_F(ProgressWindowTest, ASecondRunOpensWhereTheFirstWindowWasLeft) {
    startSite();
    writeConfig(500);
    startRun();
    WindowPlace place = PlaceOf(kProgressTitle);
    ASSERT_TRUE(place.found);
    EXPECT_EQ(place.window.left, 309);
    EXPECT_EQ(place.window.top, 149);

    ASSERT_EQ(RunDriver({"drag", kProgressTitle, "380", "60", "40", "40"}).exitCode, 0);  // Home
    place = PlaceOf(kProgressTitle);
    EXPECT_EQ(place.window.left, 309);
    EXPECT_EQ(place.window.top, 149);
    ASSERT_EQ(RunDriver({"drag", kProgressTitle, "100", "60", "61", "-29"}).exitCode, 0);
    place = PlaceOf(kProgressTitle);
    EXPECT_EQ(place.window.left, 370);
    EXPECT_EQ(place.window.top, 120);
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
    EXPECT_EQ(opened(), "") << "a drag off a button is no click";

    startRun();
    place = PlaceOf(kProgressTitle);
    EXPECT_EQ(place.window.left, 370);
    EXPECT_EQ(place.window.top, 120);
    ASSERT_EQ(RunDriver({"close-window", kProgressTitle}).exitCode, 0);
    EXPECT_EQ(endOfRun(), 0);
}

}  // namespace
}  // namespace kestrel::testing::wine
