// Listings as an XMLTV document (UTF-8, in the element order of the XMLTV DTD): one <channel>
// per channel that has programmes, one <programme> per record.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "table/programme_record.h"

namespace kestrel {

// "<8 hex digits>.<area code>.kestrel": the same for the same area and channel name on every
// machine and in every run, another for the same name in another area.
std::string XmltvChannelId(const std::string& areaCode, const std::string& channel);
// "YYYYMMDDhhmmss +0900": the listings' times are Japan's.
std::string XmltvTime(TDateTime value);
// The text as XML character data in UTF-8: & < > escaped (and " with inAttribute), CR as a
// character reference so that a reader gets it back, control characters XML cannot hold left out.
std::string XmltvText(const std::string& sjis, bool inAttribute = false);

struct XmltvCounts {
    size_t programmes = 0;
    size_t blankTitles = 0;  // records left out
    size_t joined = 0;       // records of a channel and start already added
};

class XmltvWriter {
  public:
    // A record of the area with that code. A second record of the same channel and start joins
    // the first as the data set merge joins them: longer texts (trimmed) and a later end win.
    void Add(const std::string& areaCode, const ProgrammeRecord& record);

    // The listing site's address, named by the document as its source.
    void SetSourceUrl(std::string url) { sourceUrl_ = std::move(url); }
    // The channel numbers the pages' headers of the area show ("1" for "1ch"), by channel name;
    // a channel with one gets it as its second display name.
    void SetChannelNumbers(const std::string& areaCode,
                           const std::unordered_map<std::string, std::string>& numbers);

    // Channels in the order of their first record, programmes in the order added. Without
    // programmes: the channels alone (the grabber's channel list).
    std::string Document(bool withProgrammes = true, XmltvCounts* counts = nullptr) const;

  private:
    struct Channel {
        std::string id, name;
    };
    std::string sourceUrl_;
    std::unordered_map<std::string, std::string> numbers_;  // by channel id
    struct Entry {
        size_t channel;
        ProgrammeRecord record;
    };

    std::vector<Channel> channels_;
    std::unordered_map<std::string, size_t> channelIndex_;  // by id
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> entryIndex_;  // by id and start
    size_t joined_ = 0;
};

}  // namespace kestrel
