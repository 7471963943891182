// The native platform layer: paths, files on disk, the dispatcher's waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "support/fakes.h"

namespace kestrel::platform {
namespace {

// The thread's processor time between two getrusage(RUSAGE_THREAD) readings.
double CpuMs(const rusage& before, const rusage& after) {
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
}

TEST(PosixPath, ConvertsSeparatorsButNotSecondBytes) {
    EXPECT_EQ(ToPosixPath("..\\olm.ini"), "../olm.ini");
    EXPECT_EQ(ToPosixPath("\\tmp\\番組表\\ソ\\a"), "/tmp/番組表/ソ/a");
    EXPECT_EQ(FromPosixPath("/tmp/番組表/x"), "\\tmp\\番組表\\x");
}

class PosixFsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("kestrel-fs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        base = FromPosixPath(dir.string()) + "\\";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::string base;
    PosixFileSystem fs;
};

TEST_F(PosixFsTest, WritesAppendsReplacesAndLists) {
    const std::string a = base + "番組表.txt";
    EXPECT_TRUE(fs.writeFile(a, "one\r\n"));
    EXPECT_TRUE(fs.appendFile(a, "two\r\n"));
    std::string data;
    EXPECT_TRUE(fs.readFile(a, data));
    EXPECT_EQ(data, "one\r\ntwo\r\n");

    const std::string b = base + "new.tmp";
    EXPECT_TRUE(fs.writeFileDurable(b, "fresh"));
    EXPECT_TRUE(fs.replaceFile(b, a));
    EXPECT_TRUE(fs.readFile(a, data));
    EXPECT_EQ(data, "fresh");
    EXPECT_FALSE(fs.fileExists(b));
    EXPECT_FALSE(fs.replaceFile(b, a));  // nothing to move: the target stays
    EXPECT_TRUE(fs.fileExists(a));

    EXPECT_TRUE(fs.createFolder(base + "Cache\\"));
    EXPECT_TRUE(fs.folderExists(base + "Cache"));
    EXPECT_FALSE(fs.fileExists(base + "Cache"));
    std::vector<DirEntry> entries;
    EXPECT_TRUE(fs.listFolder(base, entries));
    ASSERT_EQ(entries.size(), 2u);
    for (const DirEntry& e : entries) {
        if (e.name == "Cache")
            EXPECT_TRUE(e.attributes & kAttrDirectory);
        else
            EXPECT_EQ(e.size, 5u);
    }
    EXPECT_TRUE(fs.removeFile(a));
    EXPECT_FALSE(fs.removeFile(a));
    EXPECT_FALSE(fs.readFile(a, data));
    EXPECT_FALSE(fs.listFolder(base + "none", entries));
}

// The causes a message about a file names: each failure leaves its own words.
TEST_F(PosixFsTest, AFailureLeavesTheSystemsWordsForItsCause) {
    ASSERT_TRUE(fs.createFolder(base + "folder"));
    ASSERT_TRUE(fs.writeFile(base + "folder\\kept", "kept"));
    ASSERT_TRUE(fs.writeFile(base + "file", "file"));
    std::string data;
    const struct {
        const char* what;
        std::function<bool()> call;
        const char* cause;
    } cases[] = {
        {"read a missing file", [&] { return fs.readFile(base + "none", data); },
         "No such file or directory"},
        {"read a folder", [&] { return fs.readFile(base + "folder", data); }, "Is a directory"},
        {"open a folder", [&] { return fs.openReader(base + "folder") != nullptr; },
         "Is a directory"},
        {"write in a missing folder", [&] { return fs.writeFileDurable(base + "no\\f", "x"); },
         "No such file or directory"},
        {"replace a folder", [&] { return fs.replaceFile(base + "file", base + "folder"); },
         "Is a directory"},
        {"make a folder twice", [&] { return fs.createFolder(base + "folder"); }, "File exists"},
        {"remove a folder that holds a file", [&] { return fs.removeFolder(base + "folder"); },
         "Directory not empty"},
        {"remove a missing file", [&] { return fs.removeFile(base + "none"); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(fs.failureText(), c.cause);
    }
    // Another thread's failure is its own.
    std::thread([&] { fs.readFile(base + "folder", data); }).join();
    EXPECT_EQ(fs.failureText(), "No such file or directory");

    EXPECT_TRUE(fs.removeFile(base + "folder\\kept"));
    EXPECT_TRUE(fs.removeFolder(base + "folder\\"));
    EXPECT_FALSE(fs.folderExists(base + "folder"));
    EXPECT_TRUE(fs.fileExists(base + "file"));  // a failed replace leaves both
}

TEST(PosixDispatcher, WaitBlocksUntilTheDeadlineWithoutSpinning) {
    PosixDispatcher d;
    PosixClock clock;
    struct rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    uint64_t start = clock.tickMs();
    d.waitUntil(start + 200);
    uint64_t waited = clock.tickMs() - start;
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_GE(waited, 195u);
    EXPECT_LT(CpuMs(before, after), 50.0);  // a spinning wait would burn the whole 200 ms
}

// A worker's wait to try a page again: until its time without spinning, or until it is told to
// end.
TEST(PosixClock, SleepLastsUntilItsTimeOrEndsAtOnceOnInterrupt) {
    PosixClock clock;
    std::atomic<bool> cancel{false};
    struct rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    uint64_t start = clock.tickMs();
    EXPECT_TRUE(clock.sleepUntil(start + 200, &cancel));
    EXPECT_GE(clock.tickMs() - start, 200u);
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_LT(CpuMs(before, after), 50.0);

    // Another sleeper's interrupt does not end this one; its own does.
    std::atomic<bool> other{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        other.store(true);
        clock.interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.store(true);
        clock.interrupt();
    });
    start = clock.tickMs();
    EXPECT_FALSE(clock.sleepUntil(start + 30000, &cancel));
    const uint64_t slept = clock.tickMs() - start;
    waker.join();
    EXPECT_GE(slept, 140u);
    EXPECT_LT(slept, 5000u);
    EXPECT_FALSE(clock.sleepUntil(clock.tickMs() + 30000, &cancel)) << "already cancelled";
}

TEST(PosixDispatcher, InvokeAndWaitRunsOnTheWaitingThreadAndWakesIt) {
    PosixDispatcher d;  // this thread is its UI thread
    PosixClock clock;
    bool ran = false;
    std::thread::id ranOn;
    std::thread worker([&] {
        d.invokeAndWait([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    uint64_t start = clock.tickMs();
    while (!ran && clock.tickMs() - start < 5000) d.waitUntil(clock.tickMs() + 5000);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_LT(clock.tickMs() - start, 4000u);  // woken by the call, not by the deadline
}

// Ctrl-C, kill and a closed terminal reach the UI thread as a stop, one each, and end the process
// again once the stop signals are gone.
TEST(PosixStopSignals, EachSignalRunsTheStopOnTheUiThread) {
    PosixClock clock;
    PosixDispatcher& dispatcher = NativeDispatcher();  // this thread's, as the grabber's main
    const std::thread::id ui = std::this_thread::get_id();
    int stops = 0;
    bool elsewhere = false;
    {
        StopSignals signals([&] {
            ++stops;
            elsewhere = elsewhere || std::this_thread::get_id() != ui;
        });
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(s);
            const int seen = stops;
            ::kill(::getpid(), s);
            const uint64_t deadline = clock.tickMs() + 5000;
            while (stops == seen && clock.tickMs() < deadline) dispatcher.waitUntil(deadline);
            EXPECT_EQ(stops, seen + 1);
        }
    }
    EXPECT_FALSE(elsewhere);
    EXPECT_EXIT(::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

// The lock files go to a temporary folder of the test's own, removed with what is in it.
class PosixSingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kestrel-instance-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        process.temp = FromPosixPath(dir.string()) + "\\";
    }
    void TearDown() override {
        ReleaseSingleInstance();
        std::filesystem::remove_all(dir);
    }

    // What a child process, standing in for a second instance, makes of the lock.
    static InstanceLock::State StateInAChild(const std::string& lockFile) {
        pid_t child = fork();
        if (child == 0) _exit(static_cast<int>(InstanceLock(lockFile).state()));
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        return static_cast<InstanceLock::State>(WEXITSTATUS(status));
    }

    std::filesystem::path dir;
    testing::FixedProcess process;
    ScopedServices scope{{.process = &process}};
};

TEST_F(PosixSingleInstance, SecondHolderOfTheNameIsRefused) {
    const std::string name = "kestrel-test-" + std::to_string(::getpid());
    ASSERT_TRUE(CheckSingleInstance(name));
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".lock")));
    // A child process stands in for a second instance.
    pid_t child = fork();
    if (child == 0) _exit(CheckSingleInstance(name) ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReleaseSingleInstance();
    child = fork();
    if (child == 0) _exit(CheckSingleInstance(name) ? 0 : 1);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A folder's own lock: one process holds it while the lock lives, whatever its name.
TEST_F(PosixSingleInstance, ALockFileIsHeldByOneProcessWhileItLives) {
    const std::string file = process.temp + "cache.lock";
    {
        InstanceLock lock(file);
        ASSERT_EQ(lock.state(), InstanceLock::State::Taken);
        EXPECT_EQ(StateInAChild(file), InstanceLock::State::HeldElsewhere);
        // The name's guard is another lock.
        EXPECT_TRUE(CheckSingleInstance("kestrel-test-" + std::to_string(::getpid())));
    }
    EXPECT_EQ(StateInAChild(file), InstanceLock::State::Taken);
    EXPECT_EQ(InstanceLock(process.temp + "missing\\cache.lock").state(),
              InstanceLock::State::Unavailable);
}

}  // namespace
}  // namespace kestrel::platform
