// The settings that tell the two programme tables of the progress window apart.
#pragma once

#include <string>

namespace kestrel {

struct TableSettings {
    std::string name;            // leads every table error
    std::string persistentFile;  // loaded by Open, written by Close
    bool persistent = true;
    bool fillerCalculated = false;  // Filler never stored, its column always empty
};

// The parse table of the parse stage and the data set table of the build stage.
TableSettings MasTableSettings();
// The area table of both stages.
TableSettings SubTableSettings();

}  // namespace kestrel
