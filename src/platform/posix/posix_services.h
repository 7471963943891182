// The native build's platform services.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/services.h"

namespace kestrel::platform {

// Callers such as RemoveFolderTree pass paths with '\' separators.
class PosixFileSystem : public FileSystem {
  public:
    bool fileExists(const std::string& path) override;
    bool folderExists(const std::string& path) override;
    // RemoveFolderTree tries this first on each entry and goes into a directory when it fails, so
    // a link has to be removed here and not followed.
    bool removeFile(const std::string& path) override;
    bool replaceFile(const std::string& from, const std::string& to) override;
    // CreateTempSubfolder takes success to mean that the folder is new; reporting success for an
    // existing one would let two runs share it.
    bool createFolder(const std::string& path) override;
    bool removeFolder(const std::string& path) override;
    // RemoveFolderTree appends each name to the folder and skips none, so an entry for "." or ".."
    // could lead it back into the folder or up to its parent.
    bool listFolder(const std::string& folder, std::vector<DirEntry>& entries) override;
    bool readFile(const std::string& path, std::string& data) override;
    bool writeFile(const std::string& path, const std::string& data) override;
    bool writeFileDurable(const std::string& path, const std::string& data) override;
    bool appendFile(const std::string& path, const std::string& data) override;
    bool setModifiedTime(const std::string& path, int64_t unixSeconds) override;
    std::unique_ptr<FileReader> openReader(const std::string& path) override;
    std::unique_ptr<FileWriter> createDurableWriter(const std::string& path) override;
    std::unique_ptr<FileWriter> createWriter(const std::string& path) override;
    std::string failureText() override;
};

class PosixClock : public Clock {
  public:
    TDateTime now() override;
    // WaitMilliseconds builds its deadlines from this count, so they compare with this clock and
    // not with now().
    uint64_t tickMs() override;
};

// A fixed Japanese default: 24-hour clock, no leading zero, 日 to 土.
class PosixLocale : public Locale {
  public:
    std::string shortDayName(int dayOfWeek) override;
    TimeFormat timeFormat() override { return format_; }
    std::string formatLongTime(int hour, int minute, int second) override;

  private:
    // Read by both timeFormat() and formatLongTime(), so the two agree.
    TimeFormat format_;
};

// Tasks posted by other threads, run by the thread that pumps.
class PosixDispatcher : public Dispatcher {
  public:
    PosixDispatcher();
    void pump() override;
    // The deadline is on the tickMs() scale. WaitMilliseconds calls this in a loop, so an early
    // return is harmless there.
    void waitUntil(uint64_t deadlineTickMs) override;
    void invokeAndWait(const std::function<void()>& fn) override;
    // Queues fn for the next pump without waiting (the console view's scripted presses).
    void post(std::function<void()> fn);

  private:
    // Takes the lock by reference, so that it can be released and taken again inside.
    void runPending(std::unique_lock<std::mutex>& lock);

    // Not recursive: a thread that holds it must not lock it again.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    // Atomic, so it can be read without holding mutex_.
    std::atomic<bool> pending_{false};
    // Matches no thread until it is assigned.
    std::thread::id uiThread_;
};

class PosixRegistry : public Registry {
  public:
    bool keyExists(const std::string& key) override;
    std::optional<std::string> readString(const std::string& key, const std::string& name) override;
    std::optional<long long> readInteger(const std::string& key, const std::string& name) override;
    bool writeString(const std::string& key, const std::string& name,
                     const std::string& value) override;
    bool writeInteger(const std::string& key, const std::string& name, long long value) override;
};

class PosixProcess : public Process {
  public:
    std::string programFileName() override;
    std::string systemTempPath() override;
    bool standardErrorIsTerminal() override;
};

// One instance for the process, also reached through the table from DefaultServices().
PosixDispatcher& NativeDispatcher();

}  // namespace kestrel::platform
