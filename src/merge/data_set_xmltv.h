// A data set's XMLTV document holds the data set file as this run left it: what failed to come
// in this run is still there, as it is for the host.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/area_table.h"
#include "base/datetime.h"

namespace kestrel {

class ProgrammeTable;
class XmltvWriter;

// Where a programme of the data set file goes in the document. Channel ids carry their area, and
// one channel name of two areas is two channels with programmes of their own, but a data set
// file keeps no area: a programme this run listed is written as each area's file has it (Listed);
// one this run did not list (its area failed) goes under the areas the document before had it
// in; one neither knows, under the area that document gave the channel, else the first of the
// data set's areas that listed the channel in this run, else the data set's first area.
class XmltvAreas {
  public:
    XmltvAreas(const AreaFlags& areas, const std::string& previousDocument);
    // The area's file of this run has a programme of the channel at that start.
    void Listed(const std::string& channel, TDateTime start, int area);
    bool IsListed(const std::string& channel, TDateTime start) const;
    // For a programme this run did not list: area indexes, each once.
    const std::vector<int>& AreasOf(const std::string& channel, TDateTime start);

  private:
    int channelArea(const std::string& channel);

    std::vector<int> areas_;  // the data set's, by index
    std::unordered_set<std::string> previousIds_;
    // "<name hash> <XMLTV start>" -> the areas the document before had the programme in
    std::unordered_map<std::string, std::vector<int>> previousProgrammes_;
    std::unordered_set<std::string> listed_;            // "<channel>|<XMLTV start>"
    std::unordered_map<std::string, int> firstListed_;  // by channel
    std::unordered_map<std::string, int> chosen_;       // by channel
    std::vector<int> one_;
};

// Every record of the data set table that this run did not list and that ends at or after
// windowStart (one without an end, that starts then), in the table's order.
void AddDataSetProgrammes(ProgrammeTable& dataSet, TDateTime windowStart, XmltvAreas& areas,
                          XmltvWriter& writer);

}  // namespace kestrel
