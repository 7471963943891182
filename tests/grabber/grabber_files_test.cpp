// The listings and the config file are put in place whole: a failed write leaves the old file.
#include "grabber/grabber_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "grabber/grabber_error.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class GrabberFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrel-grabber-files-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // The folder's names: nothing of a write is left beside the file.
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

TEST_F(GrabberFilesTest, ReplacesTheFileAndKeepsItsPermissions) {
    const fs::path file = root / "listings.xml";
    ReplaceFileWhole(file, "first");
    EXPECT_EQ(Read(file), "first");
    ::chmod(file.c_str(), 0640);
    ReplaceFileWhole(file, "second");
    EXPECT_EQ(Read(file), "second");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(root), std::vector<std::string>{"listings.xml"});
}

// A file its owner made read-only is replaced as well, and stays read-only.
TEST_F(GrabberFilesTest, AReadOnlyFileIsReplacedAndStaysReadOnly) {
    const fs::path file = root / "grabber.conf";
    ReplaceFileWhole(file, "first");
    ::chmod(file.c_str(), 0400);
    ReplaceFileWhole(file, "second");
    EXPECT_EQ(Read(file), "second");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(Names(root), std::vector<std::string>{"grabber.conf"});
}

// A config file kept elsewhere (a dotfiles folder) stays linked.
TEST_F(GrabberFilesTest, ALinkStaysAndItsTargetIsReplaced) {
    fs::create_directories(root / "dotfiles");
    std::ofstream(root / "dotfiles" / "grabber.conf") << "old";
    fs::create_symlink("dotfiles/grabber.conf", root / "grabber.conf");
    ReplaceFileWhole(root / "grabber.conf", "new");
    EXPECT_TRUE(fs::is_symlink(root / "grabber.conf"));
    EXPECT_EQ(Read(root / "dotfiles" / "grabber.conf"), "new");
    EXPECT_EQ(Names(root / "dotfiles"), std::vector<std::string>{"grabber.conf"});
}

// --output /dev/stdout and the like: the pipe is written, not replaced by a file.
TEST_F(GrabberFilesTest, APipeIsWrittenAsItIs) {
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = Read(fifo); });
    ReplaceFileWhole(fifo, "listings");
    reader.join();
    EXPECT_EQ(got, "listings");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(root), std::vector<std::string>{"fifo"});
}

TEST_F(GrabberFilesTest, AFailedWriteLeavesWhatWasThere) {
    fs::create_directories(root / "out.xml");  // a folder in the way
    std::ofstream(root / "out.xml" / "kept") << "kept";
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {root / "out.xml", "Is a directory"},
        {root / "missing" / "out.xml", "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            ReplaceFileWhole(c.path, "new");
            ADD_FAILURE() << c.path;
        } catch (const GrabberError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write " + c.path.string() + ": " + c.reason);
        }
    }
    EXPECT_EQ(Read(root / "out.xml" / "kept"), "kept");
    EXPECT_EQ(Names(root), std::vector<std::string>{"out.xml"});
}

// A full disk, played by a file size limit (whose signal the grabber ignores), in a child.
[[noreturn]] void WriteBeyondALimit(const fs::path& file) {
    const rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    try {
        ReplaceFileWhole(file, std::string(10000, 'x'));
    } catch (const GrabberError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(3);
    }
    std::_Exit(0);
}

TEST_F(GrabberFilesTest, AFullDiskLeavesTheOldFile) {
    const fs::path file = root / "out.xml";
    std::ofstream(file) << "old";
    EXPECT_EXIT(WriteBeyondALimit(file), ::testing::ExitedWithCode(3),
                "cannot write .*/out.xml: File too large");
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(root), std::vector<std::string>{"out.xml"});
}

}  // namespace
}  // namespace kestrel
