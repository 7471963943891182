// Cache upkeep: a cached page stays only when its date is one of the first 22 days of this run's
// download window.
#include "download/purge_cache.h"

#include <algorithm>
#include <vector>

#include "download/fetch_plan.h"
#include "platform/services.h"
#include "run/run_context.h"

namespace kestrel {

using platform::DirEntry;
using platform::Fs;
using platform::Ui;

namespace {

bool Interrupted(const RunState& state) { return state.StopFlag || state.SkipFlag; }

// A folder listing in name order, as the Windows file system gives it.
std::vector<DirEntry> ListFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    if (!Fs().listFolder(folder, entries)) entries.clear();
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

void CleanAreaFolder(RunState& state, const std::string& folder,
                     const std::vector<std::string>& keptDays) {
    // Every kind of file, no folders.
    std::vector<DirEntry> files = ListFolder(folder);
    for (size_t i = 0; i < files.size() && !Interrupted(state); ++i) {
        const DirEntry& file = files[i];
        if (file.attributes & platform::kAttrDirectory) continue;
        // Characters 8 to 11 of the name are the page's month and day.
        const std::string key = file.name.size() > 7 ? file.name.substr(7, 4) : std::string();
        const bool kept = std::find(keptDays.begin(), keptDays.end(), key) != keptDays.end();
        // A read-only page cannot be deleted; it stays, as on Windows.
        if (!kept && !(file.attributes & platform::kAttrReadOnly)) {
            Fs().removeFile(folder + "\\" + file.name);
        }
        Ui().pump();
    }
}

}  // namespace

void PurgeCache(RunContext& run) {
    RunState& state = run.State();
    state.SkipFlag = false;
    const TDateTime windowStart = WindowStartOf(platform::Clk().now());
    std::vector<std::string> keptDays;
    for (int i = 0; i < kKeptDays; ++i) keptDays.push_back(FormatMmdd(windowStart + i));

    const std::string cache = state.DataDir + "\\Cache";
    // Folders and plain files; hidden and system entries are not returned.
    std::vector<DirEntry> entries = ListFolder(cache);
    for (size_t i = 0; i < entries.size() && !Interrupted(state); ++i) {
        const DirEntry& entry = entries[i];
        if (entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) continue;
        if (entry.attributes & platform::kAttrDirectory) {
            CleanAreaFolder(state, cache + "\\" + entry.name, keptDays);
        }
        state.SkipFlag = false;
        Ui().pump();
        Ui().pump();
    }
}

}  // namespace kestrel
