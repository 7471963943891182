#include "grabber/grabber_main.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cp932.h"
#include "base/error.h"
#include "build/xmltv_document.h"
#include "grabber/grab_days.h"
#include "grabber/grab_run.h"
#include "grabber/grabber_config.h"
#include "grabber/grabber_configure.h"
#include "grabber/grabber_error.h"
#include "grabber/grabber_options.h"
#include "grabber/grabber_progress.h"
#include "platform/services.h"
#include "version.h"

namespace kestrel {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Home() {
    const std::string home = Env("HOME");
    if (home.empty()) throw GrabberError("HOME is not set");
    return home;
}

// The XMLTV grabbers' place: ~/.xmltv/<grabber>.conf.
std::string DefaultConfigFile() { return Home() + "/.xmltv/" + kGrabberName + ".conf"; }

std::string CacheFolder() {
    const std::string xdg = Env("XDG_CACHE_HOME");
    return (xdg.empty() ? Home() + "/.cache" : xdg) + "/" + kGrabberName;
}

bool ReadAll(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

GrabberConfig LoadConfig(const std::string& path) {
    std::string text;
    if (!ReadAll(path, text)) {
        throw GrabberError("cannot read " + path + "; run tv_grab_jp_kestrel --configure first");
    }
    try {
        GrabberConfig c = ParseGrabberConfig(text);
        if (c.areas.empty()) throw GrabberConfigError("no area=");
        return c;
    } catch (const GrabberConfigError& e) {
        throw GrabberError(path + ": " + e.what());
    }
}

void WriteOutput(const std::string& path, const std::string& data) {
    if (path.empty()) {
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
            std::fflush(stdout) != 0) {
            throw GrabberError("cannot write the listings to standard output");
        }
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (!f || std::fclose(f) != 0 || !ok) throw GrabberError("cannot write " + path);
}

// One grab at a time on a page cache: two would write the same pages.
class CacheLock {
  public:
    explicit CacheLock(const std::string& folder) {
        fd_ = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw GrabberError("cannot write to " + folder);
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw GrabberError("another tv_grab_jp_kestrel is using " + folder);
        }
    }
    ~CacheLock() { ::close(fd_); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

  private:
    int fd_ = -1;
};

// The parse stage's files, removed with the folder whatever ends the grab.
class WorkFolder {
  public:
    WorkFolder() {
        std::string tmp = Env("TMPDIR");
        if (tmp.empty()) tmp = "/tmp";
        std::string pattern = tmp + "/" + kGrabberName + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw GrabberError("cannot make a folder in " + tmp);
        path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

int Configure(const GrabberOptions& o) {
    const std::string path = o.configFile.empty() ? DefaultConfigFile() : o.configFile;
    GrabberConfig current;
    std::string text;
    if (ReadAll(path, text)) {
        try {
            current = ParseGrabberConfig(text);
        } catch (const GrabberConfigError&) {
            // A config that does not read is asked anew.
        }
    }
    const GrabberConfig c = AskGrabberConfig(current, stdin, stderr);
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);
    WriteOutput(path, GrabberConfigText(c));
    std::fprintf(stderr, "%s written\n", path.c_str());
    return 0;
}

int Grab(const GrabberOptions& o) {
    const GrabberConfig config =
        LoadConfig(o.configFile.empty() ? DefaultConfigFile() : o.configFile);
    const bool listChannels = o.mode == GrabberOptions::Mode::ListChannels;
    // The channels are those of today's pages.
    const GrabDays days = listChannels ? PlanGrabDays(platform::Clk().now(), 0, 1)
                                       : PlanGrabDays(platform::Clk().now(), o.offset, o.days);
    GrabberProgress progress(o.quiet ? nullptr : stderr, ::isatty(2) == 1);
    if (days.empty()) {
        progress.note("the listing window holds none of the days asked for");
        WriteOutput(o.output, XmltvWriter().Document(!listChannels));
        return 0;
    }

    const std::string cache = CacheFolder();
    std::error_code ec;
    fs::create_directories(cache, ec);
    CacheLock lock(cache);
    WorkFolder work;
    const GrabResult result = RunGrab(config, days, listChannels, cache, work.path(), progress);
    if (result.pagesWanted > 0 && result.pagesFetched == 0) {
        throw GrabberError("no listing page could be fetched from " + config.baseUrl + " (see " +
                           cache + "/kestrel.log)");
    }
    WriteOutput(o.output, result.document);
    progress.note(std::to_string(result.programmes) + " programmes from " +
                  std::to_string(result.pagesFetched) + " of " +
                  std::to_string(result.pagesWanted) + " pages");
    return 0;
}

}  // namespace

int GrabberMain(const std::vector<std::string>& args) {
    try {
        const GrabberOptions o = ParseGrabberOptions(args);
        switch (o.mode) {
            case GrabberOptions::Mode::Help:
                std::fputs(kGrabberUsage, stdout);
                return 0;
            case GrabberOptions::Mode::Description:
                std::puts("Japan (Kestrel listing site)");
                return 0;
            case GrabberOptions::Mode::Version:
                std::printf("%s %s\n", kGrabberName, KESTREL_FILE_VERSION);
                return 0;
            case GrabberOptions::Mode::Capabilities:
                std::puts("baseline\nmanualconfig");
                return 0;
            case GrabberOptions::Mode::Configure:
                return Configure(o);
            case GrabberOptions::Mode::Grab:
            case GrabberOptions::Mode::ListChannels:
                return Grab(o);
        }
    } catch (const GrabberUsageError& e) {
        std::fprintf(stderr, "%s: %s\n%s", kGrabberName, e.what(), kGrabberUsage);
        return 1;
    } catch (const GrabberError& e) {
        std::fprintf(stderr, "%s: %s\n", kGrabberName, e.what());
        return 1;
    } catch (const std::exception& e) {
        // The stages' messages are Shift_JIS.
        std::fprintf(stderr, "%s: %s\n", kGrabberName, Cp932ToUtf8(ErrorMessage(e)).c_str());
        return 1;
    }
    return 1;
}

}  // namespace kestrel
