// The press script of the native front end: its grammar, and the native program driven by it
// through KESTREL_PRESSES as the host starts it (host/plugin, host/olm.ini).
#include "ui/console/press_script.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "support/native_host.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Trigger = ScriptedPress::Trigger;

using testing::U8;

TEST(PressScriptGrammar, ReadsEveryButtonAndTrigger) {
    const auto presses =
        ParsePressScript(U8(u8"pause@detail:01月03日;play@after:1500;;skip@status:中;stop@after:0;"
                            u8"escape@detail:x;close@after:7"));
    ASSERT_EQ(presses.size(), 6u);
    const struct {
        PressAction action;
        Trigger trigger;
        std::string text;
        uint64_t ms;
    } expected[] = {
        {PressAction::Pause, Trigger::Detail, U8(u8"01月03日"), 0},
        {PressAction::Play, Trigger::After, "", 1500},
        {PressAction::Skip, Trigger::Status, U8(u8"中"), 0},
        {PressAction::Stop, Trigger::After, "", 0},
        {PressAction::Escape, Trigger::Detail, "x", 0},
        {PressAction::Close, Trigger::After, "", 7},
    };
    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(presses[i].action, expected[i].action);
        EXPECT_EQ(presses[i].trigger, expected[i].trigger);
        EXPECT_EQ(presses[i].text, expected[i].text);
        EXPECT_EQ(presses[i].ms, expected[i].ms);
    }
    EXPECT_TRUE(ParsePressScript("").empty());
}

TEST(PressScriptGrammar, RejectsWhatItCannotRun) {
    for (const char* bad : {"stop", "halt@after:1", "stop@soon:1", "stop@after:", "stop@after:1s",
                            "stop@after:-1", "stop@detail:", "pause@after:1;stop"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParsePressScript(bad), KestrelError);
    }
}

class NativePressesTest : public testing::NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        // One data set without areas: the download stage only walks its 47 area slots.
        WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() +
                 "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\n");
    }
    int run(const std::string& presses) { return RunKestrel("", presses); }
    std::string log() { return Log(); }
    // Position of `line` in the output, after `from`; npos when missing.
    size_t at(const std::string& line, size_t from = 0) { return output.find(line + "\n", from); }
};

// The pause holds the download stage until Resume, 200 ms later; Skip and Stop then arrive in
// the same pump.
TEST_F(NativePressesTest, PressesRunInTurnThroughTheMessagePump) {
    ASSERT_EQ(run(U8(u8"pause@status:ダウンロード中;play@after:200;skip@after:0;stop@after:0")), 0);

    size_t pos = 0;
    for (const char8_t* line :
         {u8"status: 番組表をダウンロード中", u8"press: pause", u8"button: 再開 on",
          u8"button: 一時停止 off", u8"press: play", u8"press: skip",
          u8"status: 番組表をダウンロード中スキップ...", u8"press: stop", u8"button: 再開 off",
          u8"button: 停止 off", u8"button: スキップ off", u8"button: 一時停止 on",
          u8"status: 番組表を解析中", u8"status: 終了処理中", u8"button: 一時停止 off"}) {
        const size_t next = at(U8(line), pos);
        ASSERT_NE(next, std::string::npos) << U8(line) << " after " << pos << " in\n" << output;
        pos = next;
    }
    const std::string text = log();
    const size_t skip = text.find("\r\nスキップボタン押下\r\n");
    ASSERT_NE(skip, std::string::npos) << text;
    EXPECT_NE(text.find("\r\n停止ボタン押下\r\n", skip), std::string::npos);
    EXPECT_LT(skip, text.find("ダウンロード終了"));
}

TEST_F(NativePressesTest, ABadScriptStartsNoRun) {
    ASSERT_EQ(run("stop@later"), 0);
    EXPECT_NE(output.find("KESTREL_PRESSES: bad press \"stop@later\""), std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(root / "host" / "olm.log"));
}

}  // namespace
}  // namespace kestrel
