// kestrel.exe's platform services.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/services.h"

namespace kestrel::platform {

class Win32FileSystem : public FileSystem {
  public:
    bool fileExists(const std::string& path) override;
    bool folderExists(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    bool replaceFile(const std::string& from, const std::string& to) override;
    bool createFolder(const std::string& path) override;
    bool removeFolder(const std::string& path) override;
    bool listFolder(const std::string& folder, std::vector<DirEntry>& entries) override;
    bool readFile(const std::string& path, std::string& data) override;
    bool writeFile(const std::string& path, const std::string& data) override;
    bool writeFileDurable(const std::string& path, const std::string& data) override;
    bool appendFile(const std::string& path, const std::string& data) override;
    bool setModifiedTime(const std::string& path, int64_t unixSeconds) override;
    std::unique_ptr<FileReader> openReader(const std::string& path) override;
    std::unique_ptr<FileWriter> createDurableWriter(const std::string& path) override;
    std::unique_ptr<FileWriter> createWriter(const std::string& path) override;
};

class Win32Clock : public Clock {
  public:
    TDateTime now() override;
    uint64_t tickMs() override;
};

// The user's regional settings, read anew on every call.
class Win32Locale : public Locale {
  public:
    std::string shortDayName(int dayOfWeek) override;
    TimeFormat timeFormat() override;
    std::string formatLongTime(int hour, int minute, int second) override;
};

// Runs on the UI thread's message queue. Must be created on the UI thread.
class Win32Dispatcher : public Dispatcher {
  public:
    Win32Dispatcher();
    ~Win32Dispatcher() override;
    void pump() override;
    void waitUntil(uint64_t deadlineTickMs) override;
    void invokeAndWait(const std::function<void()>& fn) override;

  private:
    void handlePending();

    DWORD uiThread_;
    HWND invokeWindow_ = nullptr;
    uint64_t lastPumpMs_ = 0;
    bool quitPending_ = false;  // WM_QUIT seen and posted again for the outer loop
};

class Win32Registry : public Registry {
  public:
    bool keyExists(const std::string& key) override;
    std::optional<std::string> readString(const std::string& key, const std::string& name) override;
    std::optional<long long> readInteger(const std::string& key, const std::string& name) override;
    bool writeString(const std::string& key, const std::string& name,
                     const std::string& value) override;
    bool writeInteger(const std::string& key, const std::string& name, long long value) override;
};

class Win32Process : public Process {
  public:
    std::string programFileName() override;
    std::string systemTempPath() override;
};

// One message as every loop of the program handles it: keys first offered to the top-level
// window (kKeyPreviewMessage), then TranslateMessage and DispatchMessageW.
void DispatchQueuedMessage(const MSG& msg);

// Sent to a message's top-level window for WM_KEYDOWN and WM_SYSKEYDOWN; wParam is the key.
// A window that returns non-zero has used the key, which is then not dispatched.
constexpr UINT kKeyPreviewMessage = WM_APP + 0x100;

}  // namespace kestrel::platform
