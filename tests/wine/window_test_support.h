// What the window tests share: a host folder with the local listing site and a kestrel.exe run
// in the background, the driver's answers read back, and the days of the run's window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_processes.h"
#include "ui/win32/control_ids.h"
#include "wine_session.h"

namespace kestrel::testing::wine {

// Narrow literals here are code page 932, as in the program; the driver speaks UTF-8.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A day's nine pages, as the site names them.
inline constexpr const char* kSlots[] = {"01", "04", "07", "10", "13", "16", "19", "21", "23"};

inline const std::string kProgressTitle = U8(u8"番組データダウンロード中...");
inline const std::string kAboutBoxTitle = U8(u8"バージョン情報");

// A day of the window that kestrel.exe's run of today uses: the last Saturday before today,
// plus `offset` days (local time, as Wine gives the program).
inline std::tm WindowDay(int offset) {
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday -= day.tm_wday + 1 - offset;  // tm_wday: Sunday = 0
    day.tm_hour = 12;
    day.tm_isdst = -1;
    std::mktime(&day);
    return day;
}

inline std::string Mmdd(const std::tm& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d", d.tm_mon + 1, d.tm_mday);
    return buf;
}

// The day as the detail line shows it: "MM月DD日" (UTF-8).
inline std::string DetailDay(const std::tm& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s", d.tm_mon + 1, U8(u8"月").c_str(), d.tm_mday,
                  U8(u8"日").c_str());
    return buf;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (const std::string& line : Lines(text)) n += line.find(part) != std::string::npos;
    return n;
}

// Polls every 100 ms until cond holds or timeoutMs has passed.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    for (int waited = 0;; waited += 100) {
        if (cond()) return true;
        if (waited >= timeoutMs) return false;
        ::usleep(100000);
    }
}

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The window and its client area on the screen (wine-driver window-rect).
struct WindowPlace {
    ScreenRect window, client;
    bool found = false;
};

inline WindowPlace PlaceOf(const std::string& title) {
    WindowPlace place;
    const Result r = RunDriver({"window-rect", title});
    std::istringstream in(r.output);
    in >> place.window.left >> place.window.top >> place.window.right >> place.window.bottom >>
        place.client.left >> place.client.top >> place.client.right >> place.client.bottom;
    place.found = r.exitCode == 0 && !in.fail();
    return place;
}

// Child control id -> text, or -> enabled, from the driver's lines "ID\tCLASS\tTEXT" and
// "ID\tenabled|disabled".
inline std::map<int, std::string> ControlTexts(const std::string& title) {
    std::map<int, std::string> texts;
    for (const std::string& line : Lines(RunDriver({"window-text", title}).output)) {
        const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
        if (tab2 != std::string::npos)
            texts[std::stoi(line.substr(0, tab))] = line.substr(tab2 + 1);
    }
    return texts;
}

inline std::map<int, bool> ParseStates(const std::string& output) {
    std::map<int, bool> states;
    for (const std::string& line : Lines(output)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            states[std::stoi(line.substr(0, tab))] = line.substr(tab + 1) == "enabled";
        }
    }
    return states;
}

inline std::map<int, bool> ControlStates(const std::string& title) {
    return ParseStates(RunDriver({"control-states", title}).output);
}

// A host folder whose olm.ini covers Tokyo, served by the local listing site, and kestrel.exe
// running in it. The browser the shell opens is a script that notes its address.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = SessionProblem();
        ASSERT_TRUE(problem.empty()) << problem;
        // Every test starts as a first run, and records what the shell opens.
        RunWine({"reg", "delete", "HKCU\\software\\Korvane\\Orlimo2", "/f"}, "/tmp");
        const std::string browser = folder.host() + "/browser.sh";
        std::ofstream(browser) << "#!/bin/sh\necho \"$@\" >>'" << folder.host()
                               << "/browser.log'\n";
        std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
        RunWine({"reg", "add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/t",
                 "REG_SZ", "/d", browser, "/f"},
                "/tmp");
    }

    // Fault rules of the site, one "glob mode numbers" line each.
    void startSite(const std::vector<std::string>& rules = {}) {
        const std::string file = folder.host() + "/rules";
        std::ofstream out(file);
        for (const std::string& rule : rules) out << rule << "\n";
        out.close();
        ASSERT_TRUE(site.start(folder.host(), file));
    }

    // `kestrel`: more lines of the [Kestrel] section.
    void writeConfig(int handOverWaitMs, int timeOutSeconds = 30, const std::string& kestrel = {}) {
        std::ofstream ini(folder.host() + "/olm.ini", std::ios::binary);
        ini << "[TSetup]\r\nDataDir_Text=\r\nUseProxy_Checked=False\r\nNotExistsDLL_Checked=False"
               "\r\nTimeOut_Text="
            << timeOutSeconds
            << "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\nArea "
               "12=True\r\n[Kestrel]\r\nListingBaseUrl="
            << site.base << "\r\nHandOverWaitMs=" << handOverWaitMs << "\r\n"
            << kestrel;
    }

    // Starts kestrel.exe and waits for its window.
    void startRun() {
        run =
            std::make_unique<WineProcess>(std::vector<std::string>{"kestrel.exe"}, folder.plugin());
        ASSERT_EQ(RunDriver({"wait-window", kProgressTitle, "60000"}).exitCode, 0);
    }
    // Waits for the program to end by itself; its exit code.
    int endOfRun() {
        const Result r = run->wait();
        return r.exitCode;
    }

    // Pages the site was asked for, of one day ("mmdd") or all.
    int pageRequests(const std::string& mmdd = "") const {
        return CountLines(site.requests(), "GET /tokyo/table/" + mmdd);
    }
    std::string detail() { return ControlTexts(kProgressTitle)[kestrel::ui::kIdDetailLabel]; }
    std::string log() const { return ReadFile(folder.logPath()); }
    std::string opened() const { return ReadFile(folder.host() + "/browser.log"); }
    // The pages in Tokyo's cache folder, or with `everyFile` every file there (what a page's
    // fetch notes beside it too).
    std::vector<std::string> cachedPages(bool everyFile = false) const {
        std::vector<std::string> names;
        const std::string dir = folder.host() + "/Cache/tokyo";
        if (!std::filesystem::exists(dir)) return names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (everyFile || name.ends_with("tb.htm")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    HostFolder folder;
    kestrel::testing::ListingSiteProcess site;
    std::unique_ptr<WineProcess> run;
};

}  // namespace kestrel::testing::wine
