// Runs kestrel.exe and wine-driver.exe in the prefix the wine_setup test made, each run in a
// fresh host folder laid out as the host scheduler has it: host/olm.ini, host/plugin/kestrel.exe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrel::testing::wine {

struct Result {
    int exitCode = -1;   // 124: the run timed out
    std::string output;  // standard output and error
};

class HostFolder {
  public:
    HostFolder();  // copies kestrel.exe, writes a minimal olm.ini
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::string& host() const { return host_; }
    std::string plugin() const { return host_ + "/plugin"; }
    std::string logPath() const { return host_ + "/olm.log"; }

  private:
    std::string host_;
};

// A Wine process started in the background.
class WineProcess {
  public:
    // args after "wine"; started in cwd. With ready, waits (up to timeout) until the process
    // has written that line to its standard output.
    WineProcess(const std::vector<std::string>& args, const std::string& cwd,
                const std::string& readyLine = {});
    ~WineProcess();  // kills it when still running
    WineProcess(const WineProcess&) = delete;
    WineProcess& operator=(const WineProcess&) = delete;

    bool ready() const { return ready_; }
    Result wait();
    void kill();

  private:
    pid_t pid_ = -1;
    std::string outputPath_;
    bool ready_ = false;
};

// Runs to the end (or the time-out).
Result RunWine(const std::vector<std::string>& args, const std::string& cwd);
Result RunDriver(const std::vector<std::string>& args);

// A Unix path as the Windows program sees it, on drive Z:.
inline std::string WindowsPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p) c = c == '/' ? '\\' : c;
    return p;
}

std::string KestrelExe();
std::string DriverExe();
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Why the session cannot run (no state file, no exe), or empty.
std::string SessionProblem();
// The X display the session's programs show their windows on (":1").
std::string Display();

}  // namespace kestrel::testing::wine

// The Wine tests name their helpers wine::...
namespace wine = kestrel::testing::wine;
