/*
 * Checks that the POSIX file system's streams carry a file's bytes unchanged when they pass in
 * pieces, and that a path with no file to open gives a null stream. Each test gets a fresh folder
 * under /tmp, kept in dir_ in the backslash form the file system takes and turned back for direct
 * system calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"

namespace kestrel::platform {
namespace {

class PosixFileStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kestrel-stream-XXXXXX";
        // mkdtemp writes the real name over the X's, so tmpl is converted only after this call.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = FromPosixPath(tmpl);
    }
    void TearDown() override {
        // The file must go first, since rmdir removes only an empty folder. A test that made no
        // file just has this call fail unheeded.
        fs_.removeFile(dir_ + "\\番組表.csv");
        ::rmdir(ToPosixPath(dir_).c_str());
    }

    PosixFileSystem fs_;
    std::string dir_;
};

// 表 has '\' as its second byte: the path must still name a file in dir_. The durable writer and
// the plain one write the same.
TEST_F(PosixFileStreamTest, WritesInPiecesAndReadsBackInPieces) {
    for (const bool durable : {true, false}) {
        SCOPED_TRACE(durable);
        const std::string path = dir_ + "\\番組表.csv";
        auto create = [&] {
            return durable ? fs_.createDurableWriter(path) : fs_.createWriter(path);
        };
        auto writer = create();
        ASSERT_NE(writer, nullptr);
        std::string expected;
        for (int i = 0; i < 1000; ++i) {
            std::string piece = "line " + std::to_string(i) + "\r\n";
            ASSERT_TRUE(writer->write(piece));
            expected += piece;
        }
        ASSERT_TRUE(writer->finish());
        EXPECT_FALSE(writer->finish());  // closed

        auto reader = fs_.openReader(path);
        ASSERT_NE(reader, nullptr);
        std::string got;
        char buf[7];
        // A successful read of 0 bytes marks the end of the file.
        size_t n = 0;
        while (reader->read(buf, sizeof buf, n) && n > 0) got.append(buf, n);
        EXPECT_EQ(got, expected);

        // Creating again empties the file.
        ASSERT_TRUE(create()->finish());
        std::string data;
        ASSERT_TRUE(fs_.readFile(path, data));
        EXPECT_EQ(data, "");
    }
}

TEST_F(PosixFileStreamTest, MissingFilesAndFoldersGiveNoStream) {
    EXPECT_EQ(fs_.openReader(dir_ + "\\missing.csv"), nullptr);
    EXPECT_EQ(fs_.openReader(dir_), nullptr);  // a folder
    EXPECT_EQ(fs_.createDurableWriter(dir_ + "\\no\\such.csv"), nullptr);
    EXPECT_EQ(fs_.createWriter(dir_ + "\\no\\such.csv"), nullptr);
}

}  // namespace
}  // namespace kestrel::platform
