// --configure: the questions on the terminal, the answers as a config.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "grabber/grabber_config.h"

namespace kestrel {

// A channel the chosen areas' pages list.
struct ListedChannel {
    std::string area;    // code
    std::string id;      // as the document has it
    std::string name;    // UTF-8
    std::string number;  // "1" for "1ch"; empty when the page shows none
};

// Asks on `prompt` and reads the answers from `in`, line by line; an empty answer (or the end of
// the input) keeps what `current` holds. A bad answer is asked again.
GrabberConfig AskGrabberConfig(const GrabberConfig& current, std::FILE* in, std::FILE* prompt);

// Asks for each listed channel whether to grab it ("all" and "none" answer for the rest too);
// an empty answer keeps the config's choice (yes for a channel it does not name). The config's
// lines for channels of its areas that the pages did not list stay as they are; those of other
// areas go.
std::vector<ChannelChoice> AskGrabberChannels(const std::vector<ListedChannel>& listed,
                                              const GrabberConfig& config, std::FILE* in,
                                              std::FILE* prompt);

}  // namespace kestrel
