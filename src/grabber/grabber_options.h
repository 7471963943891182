// The command line of tv_grab_jp_kestrel, after the XMLTV grabber conventions.
#pragma once

#include <string>
#include <vector>

#include "grabber/grabber_error.h"

namespace kestrel {

extern const char* const kGrabberName;  // "tv_grab_jp_kestrel"
extern const char* const kGrabberUsage;

// A command line the grabber does not take; the message says why.
class GrabberUsageError : public GrabberError {
  public:
    using GrabberError::GrabberError;
};

struct GrabberOptions {
    enum class Mode {
        Grab,
        Description,
        Version,
        Capabilities,
        PreferredMethod,
        Configure,
        ListChannels,
        Help
    };
    Mode mode = Mode::Grab;
    std::string configFile;  // empty: the default one
    std::string output;      // empty: standard output; gzip-compressed when it ends in ".gz"
    int days = -1;           // -1: to the end of the listing window
    int offset = 0;          // days from today
    bool quiet = false;
};

// "--name value" and "--name=value" alike. Raises GrabberUsageError.
GrabberOptions ParseGrabberOptions(const std::vector<std::string>& args);

}  // namespace kestrel
