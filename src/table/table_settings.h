// The settings that tell the two programme tables of the progress window apart.
#pragma once

#include <string>

namespace kestrel {

struct TableSettings {
    std::string name;            // leads every table error
    std::string persistentFile;  // loaded by Open, written by Close
    bool persistent = true;
    // Close waits until the file is on disk. Off for the stages' own temporary files, which
    // are worth nothing after a crash and are written three times an area.
    bool durable = true;
    bool fillerCalculated = false;  // Filler never stored, its column always empty
};

// The parse table of the parse stage and the data set table of the build stage.
TableSettings MasTableSettings();
// The area table of both stages.
TableSettings SubTableSettings();

}  // namespace kestrel
