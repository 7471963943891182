#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
}  // namespace kestrel::platform
