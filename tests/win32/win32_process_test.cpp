#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <thread>

#include "base/sjis.h"
#include "platform/single_instance.h"
#include "platform/win32/win32_services.h"

namespace kestrel::platform {
namespace {

TEST(Win32Process, ProgramFileAndTemporaryFolderExist) {
    Win32Process process;
    Win32FileSystem fs;
    const std::string program = process.programFileName();
    EXPECT_EQ(LowerAscii(ExtractFileName(program)), "test_platform_win32.exe") << program;
    EXPECT_TRUE(fs.fileExists(program));
    const std::string temp = process.systemTempPath();
    EXPECT_TRUE(EndsWithPathDelimiter(temp)) << temp;
    EXPECT_TRUE(fs.folderExists(temp));
}

// Another instance sees the name as taken; so does this process, by the same test.
TEST(Win32SingleInstance, TheNameIsTakenUntilReleased) {
    const std::string name = "KestrelTest-" + std::to_string(GetCurrentProcessId());
    EXPECT_TRUE(CheckSingleInstance(name));
    EXPECT_FALSE(CheckSingleInstance(name));
    ReleaseSingleInstance();
    EXPECT_TRUE(CheckSingleInstance(name));
    ReleaseSingleInstance();
    ReleaseSingleInstance();  // nothing held: no effect
}

// Programs started at the same moment: however their checks interleave, exactly one of them
// takes the name. (Threads here: the name is system-wide, so they meet as processes would.)
TEST(Win32SingleInstance, OfChecksMadeAtOnceExactlyOneTakesTheName) {
    const std::string name = "KestrelRace-" + std::to_string(GetCurrentProcessId());
    constexpr int kStarts = 4;
    constexpr int kTrials = 400;
    for (int trial = 0; trial < kTrials; ++trial) {
        // The threads start on one signal, so their checks come as close together as they can.
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(go, nullptr);
        std::array<bool, kStarts> took{};
        std::array<std::thread, kStarts> threads;
        for (int i = 0; i < kStarts; ++i) {
            threads[i] = std::thread([&, i] {
                WaitForSingleObject(go, INFINITE);
                took[i] = CheckSingleInstance(name);
            });
        }
        SetEvent(go);
        for (auto& t : threads) t.join();
        CloseHandle(go);
        int winners = 0;
        for (bool t : took) winners += t;
        ReleaseSingleInstance();
        // A second winner's handle is lost, so the name stays taken: stop at the first.
        ASSERT_EQ(winners, 1) << "trial " << trial;
    }
}

}  // namespace
}  // namespace kestrel::platform
