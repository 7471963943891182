/*
 * Exercises TextFile through the retrying open functions with zero retries, on files held in
 * memory.
 */
#include "support/text_file.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kestrel {
namespace {

class TextFileTest : public ::testing::Test {
  protected:
    testing::MemoryFileSystem fs;
    platform::ScopedServices scope{{.fs = &fs}};
};

TEST_F(TextFileTest, ReadsLinesEndedByCrLfLfOrCr) {
    // The doubled CR LF must give an empty line, and "last" must be returned although no line end
    // follows it.
    fs.files["a.txt"] = "one\r\ntwo\nthree\rfour\r\n\r\nlast";
    platform::TextFile f("a.txt");
    ASSERT_TRUE(platform::ResetRetrying(f, 0));
    std::vector<std::string> lines;
    std::string line;
    while (f.readLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
}

TEST_F(TextFileTest, WritesCrLfAndEmptiesAnExistingFile) {
    fs.files["b.txt"] = "old content";
    platform::TextFile f("b.txt");
    ASSERT_TRUE(platform::RewriteRetrying(f, 0));
    f.writeLine("番組");
    f.write("x,");
    f.writeLine("");
    // The new content is compared after close(), which is what writes it out.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(fs.files["b.txt"], "番組\r\nx,\r\n");
}

// The fixture supplies a file system but no clock of its own, so these failures must return
// without reaching a wait.
TEST_F(TextFileTest, OpeningFailsWithoutWaitingWhenNoRetryIsAsked) {
    platform::TextFile missing("none.txt");
    EXPECT_FALSE(platform::ResetRetrying(missing, 0));
    fs.unwritable.insert("ro.txt");
    platform::TextFile ro("ro.txt");
    EXPECT_FALSE(platform::RewriteRetrying(ro, 0));
    EXPECT_FALSE(ro.isOpen());
}

}  // namespace
}  // namespace kestrel
