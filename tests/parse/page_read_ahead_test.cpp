#include "parse/page_read_ahead.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "support/fakes.h"

namespace kestrel::testing {
namespace {

// Pages in memory, safe to read from the read-ahead threads. A page named in `fails` cannot be
// read, one in `outOfMemory` raises; while `held` is set every read waits until it is cleared.
class ThreadedPages : public MemoryFileSystem {
  public:
    std::set<std::string> fails, outOfMemory;

    bool readFile(const std::string& p, std::string& data) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++begun_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        if (outOfMemory.count(p)) throw std::bad_alloc();
        if (fails.count(p)) return false;
        auto it = files.find(p);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = on;
        changed_.notify_all();
    }
    // Waits until at least n reads have begun.
    void waitForReads(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return begun_ >= n; });
    }
    int begun() {
        std::lock_guard<std::mutex> lock(mutex_);
        return begun_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int begun_ = 0;
};

class PageReadAheadTest : public ::testing::Test {
  protected:
    std::vector<std::string> AddPages(int n) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back("C:\\Cache\\tokyo\\page" + std::to_string(i) + ".htm");
            fs.files[paths.back()] = "<TABLE>" + std::string(static_cast<size_t>(i), 'x');
        }
        return paths;
    }
    ThreadedPages fs;
    platform::ScopedServices services{{.fs = &fs}};
};

TEST_F(PageReadAheadTest, HandsOverEveryPageInOrderWhateverTheReadersAndWindow) {
    struct Case {
        int readers;
        size_t window;
    };
    const Case cases[] = {{0, 8}, {1, 1}, {2, 8}, {4, 3}, {8, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.readers) + " readers, window " + std::to_string(c.window));
        fs.files.clear();
        const std::vector<std::string> paths = AddPages(40);
        PageReadAhead pages(paths, c.readers, c.window);
        ASSERT_EQ(pages.size(), paths.size());
        std::string data;
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages.path(i), paths[i]);
            ASSERT_TRUE(pages.take(i, data));
            EXPECT_EQ(data, fs.files[paths[i]]);
        }
    }
}

// A page that cannot be read, or whose read raises, costs that page alone.
TEST_F(PageReadAheadTest, AFailedReadIsThatPagesOnly) {
    const std::vector<std::string> paths = AddPages(6);
    fs.fails.insert(paths[1]);
    fs.outOfMemory.insert(paths[3]);
    for (const int readers : {0, 2}) {
        SCOPED_TRACE(readers);
        PageReadAhead pages(paths, readers);
        std::string data;
        EXPECT_TRUE(pages.take(0, data));
        EXPECT_FALSE(pages.take(1, data));
        EXPECT_TRUE(pages.take(2, data));
        EXPECT_THROW(pages.take(3, data), std::bad_alloc);
        EXPECT_TRUE(pages.take(4, data));
        EXPECT_EQ(data, fs.files[paths[4]]);
        EXPECT_TRUE(pages.take(5, data));
    }
}

// The readers stay within the window ahead of the stage and go on as the stage takes pages;
// ended early (Stop), they begin no other page.
TEST_F(PageReadAheadTest, ReadsAtMostTheWindowAheadAndEndsWithoutReadingTheRest) {
    const std::vector<std::string> paths = AddPages(100);
    for (const size_t window : {size_t{1}, size_t{4}, size_t{16}}) {
        SCOPED_TRACE(window);
        const int before = fs.begun();
        auto begun = [&] { return static_cast<size_t>(fs.begun() - before); };
        {
            PageReadAhead pages(paths, 2, window);
            std::string data;
            fs.waitForReads(before + static_cast<int>(window));
            EXPECT_EQ(begun(), window);
            for (size_t i = 0; i < 10; ++i) {
                ASSERT_TRUE(pages.take(i, data));
                EXPECT_LE(begun(), i + 1 + window);
            }
            // Half the window ahead at least, once the readers have woken.
            fs.waitForReads(before + static_cast<int>(10 + window / 2));
            EXPECT_LE(begun(), 10 + window);
        }
        EXPECT_LE(begun(), 10 + window);
    }
}

// Big pages are read only a few ahead; one bigger than the whole budget still comes when it is
// the stage's next.
TEST_F(PageReadAheadTest, BigPagesStayWithinTheByteBudget) {
    std::vector<std::string> paths = AddPages(30);
    for (const std::string& p : paths) fs.files[p] = std::string(size_t{1} << 20, 'x');
    fs.files[paths[5]] = std::string(size_t{5} << 20, 'y');
    PageReadAhead pages(paths, 2, 64, size_t{3} << 20);
    std::string data;
    fs.waitForReads(3);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_LE(static_cast<size_t>(fs.begun()), i + 2 + 3) << i;  // 3 MB, and one per reader
        ASSERT_TRUE(pages.take(i, data));
        EXPECT_EQ(data, fs.files[paths[i]]);
    }
}

TEST_F(PageReadAheadTest, EndingWhileReadsAreHeldWaitsForThemAlone) {
    const std::vector<std::string> paths = AddPages(50);
    fs.hold(true);
    std::thread release;
    {
        PageReadAhead pages(paths, 2, 8);
        fs.waitForReads(2);  // both readers inside a read
        release = std::thread([this] { fs.hold(false); });
    }
    release.join();
    // The release may come before the end is seen: then the window fills, and no more.
    EXPECT_LE(fs.begun(), 8);
}

// A page passed over (a failed read among them) is dropped, and the next one taken is the one
// asked for.
TEST_F(PageReadAheadTest, PagesPassedOverAreDropped) {
    const std::vector<std::string> paths = AddPages(40);
    fs.outOfMemory.insert(paths[2]);
    for (const int readers : {0, 2}) {
        SCOPED_TRACE(readers);
        PageReadAhead pages(paths, readers, 4);
        std::string data;
        ASSERT_TRUE(pages.take(0, data));
        ASSERT_TRUE(pages.take(3, data));
        EXPECT_EQ(data, fs.files[paths[3]]);
        ASSERT_TRUE(pages.take(30, data));
        EXPECT_EQ(data, fs.files[paths[30]]);
    }
}

TEST_F(PageReadAheadTest, NoPagesNeedNoReader) {
    PageReadAhead pages({}, 2);
    EXPECT_EQ(pages.size(), 0u);
    EXPECT_EQ(fs.begun(), 0);
}

}  // namespace
}  // namespace kestrel::testing
