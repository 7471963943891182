// Folders of a run's own in the temporary folder, on the native file system.
#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/posix/posix_path.h"
#include "support/fakes.h"

namespace kestrel::platform {
namespace {

namespace fs = std::filesystem;

// The temporary folder is one of the test's own, removed with what is in it.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestrel-temp-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        process.temp = FromPosixPath(dir.string()) + "\\";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    testing::FixedProcess process;
    ScopedServices scope{{.process = &process}};
};

TEST(TempFolder, TrimsBlanksAndControlBytes) {
    testing::FixedProcess proc;
    proc.temp = " \tC:\\Users\\番組表\\Temp\\\r\n";
    ScopedServices scope{{.process = &proc}};
    EXPECT_EQ(GetTempFolder(), "C:\\Users\\番組表\\Temp\\");
}

TEST_F(TempFolderTest, EachSubfolderIsANewOneOfItsOwn) {
    const std::string first = CreateTempSubfolder("grab-");
    const std::string second = CreateTempSubfolder("grab-");
    ASSERT_NE(first, "");
    EXPECT_NE(first, second);
    for (const std::string& made : {first, second}) {
        SCOPED_TRACE(made);
        EXPECT_EQ(made.rfind(process.temp, 0), 0u);
        EXPECT_TRUE(std::regex_match(made.substr(process.temp.size()),
                                     std::regex("grab-[A-Za-z0-9]{6}\\\\")));
        EXPECT_TRUE(fs::is_directory(ToPosixPath(made)));
        EXPECT_TRUE(fs::is_empty(ToPosixPath(made)));
    }
    process.temp += "missing\\";
    EXPECT_EQ(CreateTempSubfolder("grab-"), "");
}

// Whatever the run left in its folder goes; what a link in it points to stays.
TEST_F(TempFolderTest, RemovingTheTreeLeavesNothingOfItButWhatALinkPointsTo) {
    const std::string made = CreateTempSubfolder("grab-");
    ASSERT_NE(made, "");
    const fs::path tree = ToPosixPath(made);
    fs::create_directories(tree / "area" / "deeper");
    std::ofstream(tree / "kestrel.dat") << "records";
    std::ofstream(tree / "area" / "deeper" / "tokyo.dat") << "records";
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "outside" / "kept") << "kept";
    fs::create_directory_symlink(dir / "outside", tree / "link");

    EXPECT_TRUE(RemoveFolderTree(made));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(dir / "outside" / "kept"));
    EXPECT_FALSE(RemoveFolderTree(made));  // nothing left to remove
}

}  // namespace
}  // namespace kestrel::platform
