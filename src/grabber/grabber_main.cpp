/*
 * Runs the command line: the options pick a mode, and the mode prints a fixed text, makes the
 * config or does a grab. Both --configure and a grab create the cache folder, lock it, make a work
 * folder and then call RunGrab, in that order. The listings are written only after the run has
 * returned, and what is missing is reported after that. Failures travel as exceptions to
 * GrabberMain, which prints them on standard error and returns 1. Messages of GrabberError are
 * UTF-8 and printed as they are, while those of the stages are converted first, so the two kinds
 * must stay apart.
 */
#include "grabber/grabber_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/cp932.h"
#include "base/error.h"
#include "base/gzip.h"
#include "download/fetch_plan.h"
#include "grabber/grab_days.h"
#include "grabber/grab_run.h"
#include "grabber/grabber_config.h"
#include "grabber/grabber_configure.h"
#include "grabber/grabber_error.h"
#include "grabber/grabber_files.h"
#include "grabber/grabber_options.h"
#include "grabber/grabber_progress.h"
#include "merge/xmltv_document.h"
#include "platform/posix/posix_path.h"
#include "platform/services.h"
#include "platform/single_instance.h"
#include "platform/temp_folder.h"
#include "version.h"

namespace kestrel {

namespace {

// A variable that is not set and one that is empty look the same to the callers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Raises instead of returning an empty text, which would turn the paths built on it into ones
// below the root. It is called only where the home folder is needed: with a config file named and
// an absolute XDG_CACHE_HOME, a grab runs without HOME.
std::string Home() {
    const std::string home = Env("HOME");
    if (home.empty()) throw GrabberError("HOME is not set");
    return home;
}

// The XMLTV grabbers' place: ~/.xmltv/<grabber>.conf.
std::string DefaultConfigFile() { return Home() + "/.xmltv/" + kGrabberName + ".conf"; }

// A relative XDG_CACHE_HOME is to be ignored: taken as it is, it would name a folder below
// wherever cron or a media server happened to start the grabber.
std::string CacheFolder() {
    const std::string xdg = Env("XDG_CACHE_HOME");
    return (xdg.empty() || xdg[0] != '/' ? Home() + "/.cache" : xdg) + "/" + kGrabberName;
}

bool ReadAll(const std::string& path, std::string& text) {
    return platform::Fs().readFile(CorePath(path), text);
}

GrabberConfig LoadConfig(const std::string& path) {
    std::string text;
    if (!ReadAll(path, text)) {
        throw GrabberError("cannot read " + path + "; run tv_grab_jp_kestrel --configure first");
    }
    try {
        GrabberConfig c = ParseGrabberConfig(text);
        // Thrown inside the try so that it gets the file's name in front like the parser's errors.
        // AskGrabberConfig offers an area when there is none, but a grab without one has nothing
        // to fetch.
        if (c.areas.empty()) throw GrabberConfigError("no area=");
        return c;
    } catch (const GrabberConfigError& e) {
        throw GrabberError(path + ": " + e.what());
    }
}

// Standard output as it is; a file whole or not at all, gzip-compressed when its name says so.
void WriteOutput(const std::string& path, const std::string& data) {
    if (path.empty()) {
        // fwrite may only fill the buffer, so a full disk or a closed pipe can first show at the
        // flush; both results have to be checked.
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
            std::fflush(stdout) != 0) {
            throw GrabberError("cannot write the listings to standard output");
        }
        return;
    }
    ReplaceFileWhole(path, IsGzipName(path) ? GzipCompress(data) : data);
}

// What the listings lack, on standard error even when quiet: the XMLTV way is to write what
// there is and end with 1.
bool SayWhatIsMissing(const GrabDays& days, const GrabResult& result, const std::string& cache) {
    std::vector<std::string> lines = MissingDays(days);
    // The sizes are unsigned, and the min keeps the difference from wrapping below zero. With 24
    // pages wanted, 20 fetched and 1 failed, 24 - 21 = 3 were not tried, and the line says "1 of
    // 24 pages failed and 3 more were not fetched after a failure".
    const size_t notTried =
        result.pagesWanted - std::min(result.pagesWanted, result.pagesFetched + result.pagesFailed);
    if (result.pagesFailed > 0 || notTried > 0) {
        std::string line = std::to_string(result.pagesFailed) + " of " +
                           std::to_string(result.pagesWanted) +
                           (result.pagesWanted == 1 ? " page" : " pages") + " failed";
        // A failed page ends its area after its day, as in the plug-in.
        if (notTried > 0) {
            line += " and " + std::to_string(notTried) + " more were not fetched after a failure";
        }
        lines.push_back(line + "; the listings are incomplete (see " + cache + "/kestrel.log)");
    }
    for (const std::string& line : lines)
        std::fprintf(stderr, "%s: %s\n", kGrabberName, line.c_str());
    // True when at least one line was printed, which Grab turns into exit code 1.
    return !lines.empty();
}

// One grab at a time on a page cache: two would write the same pages.
class CacheLock {
  public:
    // The folder has to exist already, as the lock is a file in it. Raising from here means that a
    // CacheLock that exists is one that was taken.
    explicit CacheLock(const std::string& folder) : lock_(CorePath(folder + "/lock")) {
        switch (lock_.state()) {
            case platform::InstanceLock::State::Taken:
                return;
            case platform::InstanceLock::State::HeldElsewhere:
                throw GrabberError("another tv_grab_jp_kestrel is using " + folder);
            case platform::InstanceLock::State::Unavailable:
                break;
        }
        throw GrabberError("cannot write to " + folder);
    }

  private:
    platform::InstanceLock lock_;
};

// The parse stage's files, removed with the folder whatever ends the grab.
class WorkFolder {
  public:
    WorkFolder() : path_(platform::CreateTempSubfolder(std::string(kGrabberName) + "-")) {
        if (path_.empty()) {
            std::string temp = platform::ToPosixPath(platform::GetTempFolder());
            // Drops the closing slash for the message; a path of one character is the root itself
            // and stays.
            if (temp.size() > 1) temp.pop_back();
            throw GrabberError("cannot make a folder in " + temp);
        }
        // The grab's files are no other user's to read.
        std::error_code ec;
        std::filesystem::permissions(path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    // Removes the folder with its contents, so RunGrab's result must not depend on files in it;
    // the document is returned as a string.
    ~WorkFolder() { platform::RemoveFolderTree(path_); }
    // A copy would remove the same folder a second time, perhaps while the first is still in use.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // A POSIX path.
    std::string path() const { return platform::ToPosixPath(path_); }

  private:
    const std::string path_;
};

std::string ConfigFileOf(const GrabberOptions& o) {
    return o.configFile.empty() ? DefaultConfigFile() : o.configFile;
}

// The pages' channels of the config's areas.
GrabResult ListChannels(const GrabberConfig& config, GrabberProgress& progress) {
    const std::string cache = CacheFolder();
    // Has to come before the lock, which needs the folder. The work folder is made after the lock
    // and so goes before it, since locals are destroyed in reverse order.
    CreateFolders(CorePath(cache));
    CacheLock lock(cache);
    WorkFolder work;
    return RunGrab(config, PlanChannelList(platform::Clk().now()), true, cache, work.path(),
                   progress);
}

// Asks for the settings, lists the channels with them, asks for the channels and writes the file
// last, so that a stop during the listing leaves the old config as it was. Returns 1 when the
// channels could not be read in full, although the file is written.
int Configure(const GrabberOptions& o) {
    const std::string path = ConfigFileOf(o);
    GrabberConfig current;
    std::string text;
    // A file that cannot be read is no error here: the questions then start from the defaults.
    if (ReadAll(path, text)) {
        try {
            // When the parser raises, the assignment does not happen and current keeps its
            // defaults, so nothing of a half-read file gets in.
            current = ParseGrabberConfig(text);
        } catch (const GrabberConfigError&) {
            // A config that does not read is asked anew.
        }
    }
    GrabberConfig c = AskGrabberConfig(current, stdin, stderr);
    std::fprintf(stderr, "Reading the channels from %s\n", c.baseUrl.c_str());
    GrabResult listing;
    std::string failure;
    try {
        // Without a stream for the progress lines, which would mix with the questions on standard
        // error.
        GrabberProgress quiet(nullptr, false);
        listing = ListChannels(c, quiet);
        if (listing.pagesFetched < listing.pagesWanted) {
            failure = std::to_string(listing.pagesWanted - listing.pagesFetched) + " of " +
                      std::to_string(listing.pagesWanted) + " areas could not be read from " +
                      c.baseUrl + " (see " + CacheFolder() + "/kestrel.log)";
        }
    } catch (const GrabberStopped&) {
        throw GrabberError("stopped; the config file is not written");
    } catch (const GrabberError& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = Cp932ToUtf8(ErrorMessage(e));  // the stages' messages are Shift_JIS
    }
    // The settings are worth keeping either way; an area not read keeps its channel lines.
    c.channels = AskGrabberChannels(listing.channels, c, stdin, stderr);
    const size_t slash = path.rfind('/');
    // A name without a slash is in the current folder, and a slash at position 0 means the root;
    // neither needs a folder made.
    if (slash != std::string::npos && slash > 0) CreateFolders(CorePath(path.substr(0, slash)));
    ReplaceFileWhole(path, GrabberConfigText(c));
    std::fprintf(stderr, "%s written\n", path.c_str());
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s: %s; run --configure again to choose their channels\n", kGrabberName,
                 failure.c_str());
    return 1;
}

// Fetches and writes either the programmes or the list of channels; the two modes differ in the
// days planned and in the flag given to RunGrab.
int Grab(const GrabberOptions& o) {
    const GrabberConfig config = LoadConfig(ConfigFileOf(o));
    const bool listChannels = o.mode == GrabberOptions::Mode::ListChannels;
    const TDateTime now = platform::Clk().now();
    const GrabDays days = listChannels ? PlanChannelList(now) : PlanGrabDays(now, o.offset, o.days);
    GrabberProgress progress(o.quiet ? nullptr : stderr,
                             platform::Proc().standardErrorIsTerminal());
    const std::string cache = CacheFolder();
    GrabResult result;
    // With no day to fetch, for example when the asked ones are not offered, a document without
    // programmes is still written, and neither the cache nor the network is touched. The counts
    // stay 0, so the exit code depends on what MissingDays reports.
    if (days.empty()) {
        XmltvWriter writer;
        writer.SetSourceUrl(config.baseUrl);
        result.document = writer.Document(!listChannels);
    } else {
        CreateFolders(CorePath(cache));
        // Lock and work folder end with this block, before the output is written, so a slow reader
        // of standard output does not keep the cache locked.
        CacheLock lock(cache);
        WorkFolder work;
        result = RunGrab(config, days, listChannels, cache, work.path(), progress);
        // Raised before WriteOutput, so that a site that cannot be reached does not replace
        // earlier listings with an empty document. One fetched page is enough to go on; the gaps
        // are then reported and the exit code is 1.
        if (result.pagesWanted > 0 && result.pagesFetched == 0) {
            throw GrabberError("no listing page could be fetched from " + config.baseUrl +
                               " (see " + cache + "/kestrel.log)");
        }
    }
    // Comes before the report, so the caller has the incomplete listings even when the exit code
    // is 1.
    WriteOutput(o.output, result.document);
    progress.note((listChannels ? std::to_string(result.channels.size()) + " channels"
                                : std::to_string(result.programmes) + " programmes") +
                  " from " + std::to_string(result.pagesFetched) + " of " +
                  std::to_string(result.pagesWanted) + " pages");
    return SayWhatIsMissing(days, result, cache) ? 1 : 0;
}

}  // namespace

// Returns the exit code: 0 when the request was met in full, 1 for an error or for listings with
// gaps. The options are parsed inside the try, so that a wrong one is reported here as well.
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
                std::puts("baseline\nmanualconfig\npreferredmethod");
                return 0;
            case GrabberOptions::Mode::PreferredMethod:
                // Every page of a day comes whole whichever channels are asked for.
                std::puts("allatonce");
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
    // Reached only if the mode is none of the cases above.
    return 1;
}

}  // namespace kestrel
