// A data set's XMLTV document holds the data set file as this run left it: what failed to come
// in this run is still there, as it is for the host.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/area_table.h"
#include "base/datetime.h"

namespace kestrel {

class ProgrammeTable;
class XmltvWriter;

// The area whose code a channel's id carries. A data set file keeps no area, so: the one the
// document before gave the channel, so that readers keep it as the same channel; else the first
// of the data set's areas that listed it in this run; else the data set's first area.
class XmltvChannelAreas {
  public:
    XmltvChannelAreas(const AreaFlags& areas, const std::string& previousDocument);
    // A programme of the channel came from the area's file in this run.
    void Listed(const std::string& channel, int area);
    const char* AreaOf(const std::string& channel);

  private:
    std::vector<int> areas_;  // the data set's, by index
    std::unordered_set<std::string> previousIds_;
    std::unordered_map<std::string, int> listed_;
    std::unordered_map<std::string, const char*> chosen_;
};

// Every record of the data set table that ends at or after windowStart (one without an end, that
// starts then), in the table's order.
void AddDataSetProgrammes(ProgrammeTable& dataSet, TDateTime windowStart, XmltvChannelAreas& areas,
                          XmltvWriter& writer);

}  // namespace kestrel
