// The grabber's config file: "key=value" lines ('#' starts a comment), and the olm.ini-shaped
// settings that the download and parse stages read from it.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "grabber/grabber_error.h"

namespace kestrel {

class GrabberConfigError : public GrabberError {
  public:
    using GrabberError::GrabberError;
};

// A "channel=<id>" (wanted) or "channel!<id>" (not wanted) line, the id as the document has it.
struct ChannelChoice {
    std::string id;
    bool wanted = true;
    bool operator==(const ChannelChoice&) const = default;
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
    std::vector<ChannelChoice> channels;  // each id once, in the order given
};

// Raises GrabberConfigError naming the line of an unknown key, area or value.
GrabberConfig ParseGrabberConfig(const std::string& text);
std::string GrabberConfigText(const GrabberConfig& config);

// The address as the base of the pages' addresses, with the '/' it ends in added when missing;
// empty when it is no http or https address.
std::string NormalisedBaseUrl(const std::string& address);

// Whether the text is a channel id of the grabber's documents ("<8 hex digits>.<area>.kestrel").
bool IsChannelId(const std::string& id);
// The area code in a channel id.
std::string AreaOfChannelId(const std::string& id);

// The channels whose programmes a grab writes: every one when the config has no channel line,
// else those of its channel= lines.
class ChannelSelection {
  public:
    explicit ChannelSelection(const GrabberConfig& config);
    bool wants(const std::string& id) const { return all_ || ids_.count(id) > 0; }

  private:
    bool all_;
    std::unordered_set<std::string> ids_;
};

// The host configuration the stages read: one data set of the areas, `dataDir` (the cache's
// parent folder) as the data folder, every page fetched anew.
std::string GrabberHostConfig(const GrabberConfig& config, const std::string& dataDir);

}  // namespace kestrel
