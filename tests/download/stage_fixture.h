// A host folder in a temporary folder, its olm.ini, a window that records what it is shown, and
// the simulated clock, dispatcher and HTTP client, for tests of the download stages.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/form_dll.h"
#include "base/sjis.h"
#include "download/download_workers.h"
#include "download/http_get.h"
#include "fake_http.h"
#include "platform/posix/posix_services.h"
#include "platform/services.h"
#include "run/host_config.h"
#include "support/recording_view.h"
#include "virtual_time.h"

namespace kestrel::testing {

// The real file system, with "..\olm.ini" read from the test's host folder.
class HostFolderFs : public platform::PosixFileSystem {
  public:
    explicit HostFolderFs(std::string ini) : ini_(std::move(ini)) {}
    bool readFile(const std::string& path, std::string& data) override {
        return PosixFileSystem::readFile(path == kHostConfigFile ? ini_ : path, data);
    }

  private:
    std::string ini_;
};

class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/kestrel-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only files are removed too (the test made them so).
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Keys of olm.ini by section; written in full before each run.
struct HostConfig {
    std::map<std::string, std::map<std::string, std::string>> sections;

    void set(const std::string& section, const std::string& key, const std::string& value) {
        sections[section][key] = value;
    }
    // Data set n covering the given area indexes.
    void dataSet(int n, const std::vector<int>& areas, int count = kAreaCount) {
        const std::string name = "DataSet " + std::to_string(n);
        set(name, "count", std::to_string(count));
        for (int a : areas) set(name, "Area " + std::to_string(a), "True");
    }
    std::string text() const {
        std::string out;
        for (const auto& [section, keys] : sections) {
            out += "[" + section + "]\r\n";
            for (const auto& [k, v] : keys) out += k + "=" + v + "\r\n";
        }
        return out;
    }
};

// The window of the fixture's day (Thursday 6 January 2005) begins the Saturday before.
inline const TDateTime kWindowStart = EncodeDate(2005, 1, 1);
// A day's nine pages, as the site names them.
inline constexpr const char* kSlots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};
inline constexpr int kTokyo = 12;

// The cache file of Tokyo's page `slot` of window day `day`.
inline std::string FileName(int day, int slot) {
    return "kestrel" + FormatMmdd(kWindowStart + day) + kSlots[slot] + "tb.htm";
}

// The download stage on simulated time, starting at `start` (local date-time).
class StageFixture : public ::testing::Test {
  public:
    static constexpr const char* kBase = "http://listing.test/";

  protected:
    explicit StageFixture(TDateTime start = EncodeDate(2005, 1, 6) + EncodeTime(10, 0))
        : time(start),
          http(time),
          fs(tmp.path() + "/host/olm.ini"),
          services(Services()),
          form(view) {
        dataDir = tmp.path() + "/host";
        std::filesystem::create_directories(dataDir + "/Plugins");
        config.set("Kestrel", "ListingBaseUrl", kBase);
        config.set("Kestrel", "HandOverWaitMs", "1000");
        config.set("TSetup", "TimeOut_Text", "60");
        form.State().DataDir = dataDir;
        // A path the log takes as absolute ('\' first), as on Windows.
        std::string log = dataDir + "/olm.log";
        std::replace(log.begin(), log.end(), '/', '\\');
        form.LogFile1().SetLogFileName(log);
        time.setBusyCount([this] {
            int n = 0;
            for (const auto& w : WorkersOf(form.State())) n += w && !w->Idle;
            return n;
        });
    }

    platform::Services Services() {
        platform::Services s;
        s.fs = &fs;
        s.clock = &time;
        s.dispatcher = &time;
        s.http = &http;
        return s;
    }

    // Writes olm.ini, switches the log on and runs the stage.
    void run(void (*stage)(RunContext&)) {
        WriteFile(dataDir + "/olm.ini", config.text());
        form.State().DataSetCount = ReadDataSetCount();
        form.LogFile1().SetActive(true);
        stage(form.Run());
    }

    // Lines the run logged after the START and Version lines.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::string text = ReadFile(dataDir + "/olm.log");
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }

    std::string cachePath(const std::string& code, const std::string& name) const {
        return dataDir + "/Cache/" + code + "/" + name;
    }

    TempFolder tmp;
    VirtualTime time;
    FakeHttp http;
    HostFolderFs fs;
    platform::ScopedServices services;
    RecordingView view;
    TFormDLL form;
    HostConfig config;
    std::string dataDir;
};

}  // namespace kestrel::testing
