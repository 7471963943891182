// One grab: the cache upkeep, download and parse stages over the configured areas and the asked
// days, through a run context of the grabber's own (its settings in place of the host's olm.ini,
// a work folder of its own for the parse stage's files), and the XMLTV document of the result.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "grabber/grab_days.h"
#include "grabber/grabber_config.h"
#include "grabber/grabber_configure.h"
#include "grabber/grabber_progress.h"

namespace kestrel {

struct GrabResult {
    std::string document;
    size_t pagesWanted = 0;   // pages of the fetched days
    size_t pagesFetched = 0;  // of them, the ones that arrived
    size_t pagesFailed = 0;   // the ones tried that did not; the rest were not tried
    size_t programmes = 0;
    std::vector<ListedChannel> channels;  // of every area's records, area after area
};

// dataDir: the folder that holds the page cache "Cache/<area>/" and the log "kestrel.log"
// (UTF-8); workDir: an empty folder of this grab's own. Both are POSIX paths. The document holds
// the channels the config selects, or with channelsOnly every channel and no programmes.
// Raises on what ends a run.
GrabResult RunGrab(const GrabberConfig& config, const GrabDays& days, bool channelsOnly,
                   const std::string& dataDir, const std::string& workDir,
                   GrabberProgress& progress);

}  // namespace kestrel
