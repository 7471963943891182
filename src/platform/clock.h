#pragma once

#include <cstdint>

#include "base/datetime.h"

namespace kestrel::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TDateTime now() = 0;    // local date and time
    virtual uint64_t tickMs() = 0;  // monotonic milliseconds, cheap to read
};

}  // namespace kestrel::platform
