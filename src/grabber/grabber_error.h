// What ends the grabber with a message of its own, in UTF-8 (file names as the user gave them).
#pragma once

#include "base/error.h"

namespace kestrel {

class GrabberError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

// A grab that Ctrl-C, kill or a closed terminal stopped.
class GrabberStopped : public GrabberError {
  public:
    using GrabberError::GrabberError;
};

}  // namespace kestrel
