/*
 * Decides under which areas the data set's remaining records go in the XMLTV document, and adds
 * them to the writer. XmltvAreas first indexes the previous document, then collects what this
 * run's area files listed, and AddDataSetProgrammes asks it about each row. Every Listed call has
 * to come before that pass: a later one would let a programme be written twice, and a channel's
 * area, once chosen, stays fixed.
 */
#include "merge/data_set_xmltv.h"

#include <algorithm>

#include "merge/xmltv_document.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

// The id's parts: "<hash>.<area code>.kestrel".
bool SplitId(const std::string& id, std::string& hash, int& area) {
    const size_t dot = id.find('.');
    const size_t tail = id.rfind(".kestrel");
    // "1a2b.kestrel" has no area part: dot and tail are both 4, so it is refused.
    if (dot == std::string::npos || tail == std::string::npos || tail <= dot) return false;
    hash = id.substr(0, dot);
    area = AreaIndexOf(id.substr(dot + 1, tail - dot - 1));
    return area >= 0;
}

// The area code is left empty because only the part before the first dot is kept, which makes the
// key the same for every area.
std::string NameHashOf(const std::string& channel) {
    const std::string id = XmltvChannelId("", channel);
    return id.substr(0, id.find('.'));
}

// The value of attribute `name` in the tag that starts at `at`, or empty.
std::string AttributeAt(const std::string& doc, size_t at, const std::string& name) {
    const size_t end = doc.find('>', at);
    const size_t key = doc.find(" " + name + "=\"", at);
    // A match beyond the closing '>' belongs to a later tag and counts as missing.
    if (key == std::string::npos || key > end) return {};
    // The 3 covers the leading space, the '=' and the opening quote.
    const size_t from = key + name.size() + 3;
    const size_t close = doc.find('"', from);
    return close == std::string::npos ? std::string() : doc.substr(from, close - from);
}

void AddOnce(std::vector<int>& areas, int area) {
    if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
}

}  // namespace

XmltvAreas::XmltvAreas(const AreaFlags& areas, const std::string& previousDocument) {
    for (int a = 0; a < kAreaCount; ++a) {
        // Filled in ascending index order, so areas_[0] is the data set's lowest area.
        if (areas[static_cast<size_t>(a)]) areas_.push_back(a);
    }
    for (size_t at = previousDocument.find("<channel "); at != std::string::npos;
         at = previousDocument.find("<channel ", at + 1)) {
        previousIds_.insert(AttributeAt(previousDocument, at, "id"));
    }
    for (size_t at = previousDocument.find("<programme "); at != std::string::npos;
         at = previousDocument.find("<programme ", at + 1)) {
        std::string hash;
        int area = -1;
        if (!SplitId(AttributeAt(previousDocument, at, "channel"), hash, area)) continue;
        // One name and start under two areas gives a single entry holding both.
        AddOnce(previousProgrammes_[hash + " " + AttributeAt(previousDocument, at, "start")], area);
    }
}

void XmltvAreas::Listed(const std::string& channel, TDateTime start, int area) {
    listed_.insert(channel + "|" + XmltvTime(start));
    // emplace leaves an existing entry alone, so the first area to list the channel stays.
    firstListed_.emplace(channel, area);
}

bool XmltvAreas::IsListed(const std::string& channel, TDateTime start) const {
    return listed_.count(channel + "|" + XmltvTime(start)) != 0;
}

// The answer is cached per channel, so programmes placed this way all land under one area.
int XmltvAreas::channelArea(const std::string& channel) {
    auto known = chosen_.find(channel);
    if (known != chosen_.end()) return known->second;
    int area = -1;
    for (int a : areas_) {
        if (previousIds_.count(XmltvChannelId(AreaCodes[static_cast<size_t>(a)], channel))) {
            area = a;
            break;
        }
    }
    if (area < 0) {
        auto listed = firstListed_.find(channel);
        area = listed != firstListed_.end() ? listed->second : (areas_.empty() ? 0 : areas_[0]);
    }
    chosen_.emplace(channel, area);
    return area;
}

// The reference may point to one_, which the next call overwrites; use it before asking again.
const std::vector<int>& XmltvAreas::AreasOf(const std::string& channel, TDateTime start) {
    const std::string time = XmltvTime(start);
    auto previous = previousProgrammes_.find(NameHashOf(channel) + " " + time);
    if (previous != previousProgrammes_.end()) return previous->second;
    one_.assign(1, channelArea(channel));
    return one_;
}

void AddDataSetProgrammes(ProgrammeTable& dataSet, TDateTime windowStart, XmltvAreas& areas,
                          XmltvWriter& writer) {
    // Reused for all rows, so each field set below must be assigned every time, including the end
    // as 0 when absent.
    ProgrammeRecord record;
    const int title = ProgrammeRow::TextSlot(kTitle);
    const int memo = ProgrammeRow::TextSlot(kMemo);
    const int url = ProgrammeRow::TextSlot(kUrl);
    dataSet.ForEachRow([&](uint32_t, const ProgrammeRow& row, const std::string& channel) {
        if (!row.has(kStartDateTime)) return;
        record.start = row.start;
        record.end = row.has(kEndDateTime) ? row.end : 0;
        // The later of end and start counts: with start 10, no end and a window from 12, 10 is
        // below 12 and the row is left out. A row ending exactly at 12 stays.
        if ((record.end > record.start ? record.end : record.start) < windowStart) return;
        if (areas.IsListed(channel, record.start)) return;  // written as its area lists it
        record.channel = channel;
        record.title.assign(row.text(title));
        record.memo.assign(row.text(memo));
        record.url.assign(row.text(url));
        for (int a : areas.AreasOf(channel, record.start)) {
            writer.Add(AreaCodes[static_cast<size_t>(a)], record);
        }
    });
}

}  // namespace kestrel
