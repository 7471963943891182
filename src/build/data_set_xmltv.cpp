/*
 * Chooses the area code for each channel's id and feeds a data set's rows to the XMLTV writer. The
 * areas object starts from the previous document's ids, is told through Listed() which areas
 * brought a channel, and is then asked by AddDataSetProgrammes for each row kept. AreaOf()
 * remembers its answer, so Listed() has to come before the first question about a channel.
 */
#include "build/data_set_xmltv.h"

#include "build/xmltv_document.h"
#include "table/programme_table.h"

namespace kestrel {

XmltvChannelAreas::XmltvChannelAreas(const AreaFlags& areas, const std::string& previousDocument) {
    for (int a = 0; a < kAreaCount; ++a) {
        if (areas[static_cast<size_t>(a)]) areas_.push_back(a);
    }
    // The channels come before the first programme.
    const std::string open = "<channel id=\"";
    const size_t end = previousDocument.find("<programme ");
    for (size_t at = previousDocument.find(open); at < end && at != std::string::npos;
         at = previousDocument.find(open, at)) {
        at += open.size();
        const size_t close = previousDocument.find('"', at);
        if (close == std::string::npos) break;
        previousIds_.insert(previousDocument.substr(at, close - at));
    }
}

void XmltvChannelAreas::Listed(const std::string& channel, int area) {
    // emplace keeps the first entry, so a later area listing the same channel changes nothing.
    listed_.emplace(channel, area);
}

const char* XmltvChannelAreas::AreaOf(const std::string& channel) {
    auto known = chosen_.find(channel);
    if (known != chosen_.end()) return known->second;
    const char* code = nullptr;
    // areas_ is in ascending index order, so the lowest index wins when the previous document has
    // the channel under several codes.
    for (int a : areas_) {
        if (previousIds_.count(XmltvChannelId(AreaCodes[static_cast<size_t>(a)], channel))) {
            code = AreaCodes[static_cast<size_t>(a)];
            break;
        }
    }
    if (!code) {
        auto listed = listed_.find(channel);
        if (listed != listed_.end()) {
            code = AreaCodes[static_cast<size_t>(listed->second)];
        } else {
            code = AreaCodes[static_cast<size_t>(areas_.empty() ? 0 : areas_.front())];
        }
    }
    chosen_.emplace(channel, code);
    return code;
}

void AddDataSetProgrammes(ProgrammeTable& dataSet, TDateTime windowStart, XmltvChannelAreas& areas,
                          XmltvWriter& writer) {
    ProgrammeRecord record;
    const int title = ProgrammeRow::TextSlot(kTitle);
    const int memo = ProgrammeRow::TextSlot(kMemo);
    const int url = ProgrammeRow::TextSlot(kUrl);
    dataSet.ForEachRow([&](uint32_t, const ProgrammeRow& row, const std::string& channel) {
        if (!row.has(kStartDateTime)) return;
        record.start = row.start;
        record.end = row.has(kEndDateTime) ? row.end : 0;
        // The later of start and end decides, so the 0 of a missing end falls back to the start.
        // With windowStart 101, start 100.9 and end 101.1 is kept; start 100.9 without an end is
        // dropped.
        if ((record.end > record.start ? record.end : record.start) < windowStart) return;
        record.channel = channel;
        record.title.assign(row.text(title));
        record.memo.assign(row.text(memo));
        record.url.assign(row.text(url));
        writer.Add(areas.AreaOf(channel), record);
    });
}

}  // namespace kestrel
