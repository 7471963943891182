// A programme as the parse stage makes it: what ConvertGrid reads off a grid and FinishArea
// completes, read from and appended to a programme table in one call.
#pragma once

#include <string>

#include "base/datetime.h"

namespace kestrel {

struct ProgrammeRecord {
    TDateTime start = 0, end = 0;  // 0: none
    std::string channel, title, memo, url;
};

}  // namespace kestrel
