/*
 * Starts Windows programs under Wine as child processes and gathers their exit code and output.
 * The WineProcess constructor does the starting: it forks and runs wine under timeout, with an
 * environment built from a key=value state file; RunWine and RunDriver add only wait() to that.
 * The state file is read once per test process, so it must exist before the first lookup. Output
 * passes through a temporary file, which wait() reads once the child has ended and the destructor
 * deletes. A HostFolder used as working directory must outlive the processes started in it.
 */
#include "wine_session.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kestrel::testing::wine {

namespace {

// Generous: a first window under Wine can take seconds on a loaded machine.
constexpr const char* kRunTimeoutSeconds = "120";
constexpr int kReadyTimeoutMs = 60000;

// The state file of the session CTest gave this test ("id:<n>,slots:1" in the resource's
// variable), session 0 when it gave none.
std::string StatePath() {
    std::string id = "0";
    if (const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_WINE")) {
        // "id:2,slots:1" gives "2": the value starts 3 past "id:" and runs to the comma. Without a
        // comma the count is huge and substr takes the rest.
        const std::string text = given;
        const size_t at = text.find("id:");
        if (at != std::string::npos) id = text.substr(at + 3, text.find(',', at) - at - 3);
    }
    return std::string(KESTREL_WINE_STATE) + "." + id;
}

const std::map<std::string, std::string>& State() {
    // Filled on the first call and kept, so a state file that appears later in the same process is
    // not seen. A missing file simply yields an empty map.
    static const std::map<std::string, std::string> state = [] {
        std::map<std::string, std::string> s;
        std::ifstream in(StatePath());
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) s[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return s;
    }();
    return state;
}

std::string StateValue(const std::string& key) {
    auto it = State().find(key);
    return it == State().end() ? std::string() : it->second;
}

// The caller's environment with the Wine session's settings on top.
std::vector<std::string> WineEnvironment() {
    const std::map<std::string, std::string> ours = {
        {"WINEPREFIX", StateValue("WINEPREFIX")},
        {"DISPLAY", StateValue("DISPLAY")},
        {"LANG", "ja_JP.UTF-8"},
        {"LC_ALL", "ja_JP.UTF-8"},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Drops the caller's own value of each name set above, so that no name occurs twice in the
        // block.
        if (!ours.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [key, value] : ours) env.push_back(key + "=" + value);
    return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// exec. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::string TempFile(const char* stem) {
    std::string path = std::string("/tmp/") + stem + ".XXXXXX";
    // mkstemp writes the chosen name over the X's in path and creates the file, so the child can
    // open it without O_CREAT.
    int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return path;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

std::string KestrelExe() { return KESTREL_WIN32_EXE; }
std::string Display() { return StateValue("DISPLAY"); }
std::string DriverExe() { return KESTREL_WINE_DRIVER; }

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as empty, just like an empty one; callers that care ask
// FileExists first.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SessionProblem() {
    if (StateValue("WINEPREFIX").empty()) {
        return std::string("no Wine session in ") + StatePath() +
               ": run these tests through ctest, which starts the wine_setup fixture";
    }
    for (const std::string& exe : {KestrelExe(), DriverExe()}) {
        if (!FileExists(exe)) {
            return exe + " missing: cmake --preset win32 && cmake --build --preset win32";
        }
    }
    return {};
}

HostFolder::HostFolder() {
    std::string path = "/tmp/kestrel-host.XXXXXX";
    if (!mkdtemp(path.data())) throw std::runtime_error("mkdtemp failed");
    host_ = path;
    if (mkdir(plugin().c_str(), 0755) != 0) throw std::runtime_error("mkdir failed");
    std::ofstream(host_ + "/olm.ini", std::ios::binary)
        << "[TSetup]\r\nDataDir_Text=\r\nUseProxy_Checked=False\r\n"
           "[TSetup.DataList_Items]\r\nCount=0\r\n";
    std::ofstream(plugin() + "/kestrel.exe", std::ios::binary) << ReadFile(KestrelExe());
}

// FTW_DEPTH visits a directory after its contents, so remove() finds it empty; FTW_PHYS keeps the
// walk from following symbolic links out of the folder.
HostFolder::~HostFolder() { nftw(host_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

WineProcess::WineProcess(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& readyLine) {
    outputPath_ = TempFile("kestrel-wine-out");
    std::vector<std::string> argv = {"timeout", "--kill-after=5", kRunTimeoutSeconds, "wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = WineEnvironment();
    // Built before the fork, so the child only has to redirect, change directory and exec.
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);

    int ready[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of programs started by other WineProcess objects.
    if (!readyLine.empty() && pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only files and our own pipe: no Wine process may keep CTest's pipes open.
        int in = open("/dev/null", O_RDONLY);
        int out = open(outputPath_.c_str(), O_WRONLY | O_APPEND);
        if (in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(in, 0);
        // With a ready line, standard output goes to the pipe and only standard error reaches the
        // output file. The copy made by dup2 does not inherit close-on-exec, so it survives the
        // exec.
        dup2(ready[1] >= 0 ? ready[1] : out, 1);
        dup2(out, 2);
        execvpe("timeout", argp.data(), envp.data());
        _exit(127);
    }
    if (readyLine.empty()) return;
    // The parent must give up its own write end, or read() could never report end of file when the
    // child side closes.
    close(ready[1]);
    std::string seen;
    pollfd p = {ready[0], POLLIN, 0};
    // The text is collected in seen because one read may deliver only part of the line.
    while (seen.find(readyLine + "\n") == std::string::npos && poll(&p, 1, kReadyTimeoutMs) > 0) {
        char buf[256];
        ssize_t n = read(ready[0], buf, sizeof buf);
        if (n <= 0) break;  // the process ended without saying it
        seen.append(buf, static_cast<size_t>(n));
    }
    ready_ = seen.find(readyLine + "\n") != std::string::npos;
    close(ready[0]);
}

WineProcess::~WineProcess() {
    if (pid_ > 0) kill();
    if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

void WineProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);  // timeout hands it on to wine
    wait();
}

Result WineProcess::wait() {
    Result r;
    if (pid_ <= 0) return r;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the child as reaped: a later kill() does nothing and a later wait() returns the
    // default Result with exit code -1.
    pid_ = -1;
    // Death by a signal is reported the way shells do it: SIGKILL, number 9, gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.output = ReadFile(outputPath_);
    return r;
}

Result RunWine(const std::vector<std::string>& args, const std::string& cwd) {
    // The Result is complete before the temporary WineProcess is destroyed and its output file
    // deleted.
    return WineProcess(args, cwd).wait();
}

Result RunDriver(const std::vector<std::string>& args) {
    std::vector<std::string> all = {DriverExe()};
    all.insert(all.end(), args.begin(), args.end());
    return RunWine(all, "/tmp");
}

}  // namespace kestrel::testing::wine
