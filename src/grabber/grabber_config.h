// The grabber's config file: "key=value" lines ('#' starts a comment), and the olm.ini-shaped
// settings that the download and parse stages read from it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "grabber/grabber_error.h"

namespace kestrel {

class GrabberConfigError : public GrabberError {
  public:
    using GrabberError::GrabberError;
};

struct GrabberConfig {
    std::vector<std::string> areas;  // area codes, in the order given
    std::string baseUrl = "http://127.0.0.1:8642/";
    int handOverWaitMs = 1000;
    int timeOutSeconds = 60;  // 0: none
    std::string proxy;        // host:port; empty: a direct connection
    // Further [Kestrel] settings, "kestrel.Key=value", handed to the stages as they are (the
    // retry settings, for example).
    std::vector<std::pair<std::string, std::string>> kestrel;
};

// Raises GrabberConfigError naming the line of an unknown key, area or value.
GrabberConfig ParseGrabberConfig(const std::string& text);
std::string GrabberConfigText(const GrabberConfig& config);

// An area's index by its code or its number (0 to 46); -1 when there is none.
int FindArea(const std::string& codeOrNumber);

// The host configuration the stages read: one data set of the areas, `dataDir` (the cache's
// parent folder) as the data folder, every page fetched anew.
std::string GrabberHostConfig(const GrabberConfig& config, const std::string& dataDir);

}  // namespace kestrel
