/*
 * Collects programme records with Shift_JIS texts and writes them as one XMLTV document in UTF-8.
 * Add files each record under a channel id made from the channel name and area code, and joins
 * records with the same id and start. SetChannelNumbers builds the same ids, so it may run before
 * or after Add, as long as it runs before Document. Document leaves the writer unchanged: a first
 * pass splits the markers off the titles and finds which channels have something to show, then the
 * channels are written, and the programmes after them.
 */
#include "merge/xmltv_document.h"

#include <cstdint>
#include <cstdio>

#include "base/cp932.h"
#include "base/sjis.h"
#include "base/text_normalise.h"
#include "merge/xmltv_markers.h"
#include "version.h"

namespace kestrel {

namespace {

// FNV-1a over the name's Shift_JIS bytes: short, and the same everywhere.
uint32_t NameHash(const std::string& name) {
    uint32_t h = 2166136261u;
    // unsigned char keeps bytes from 0x80 up from being sign-extended, which would change the hash
    // where char is signed. The product wraps modulo 2^32, as unsigned arithmetic does.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Tab, LF and CR count as control characters too, so XmltvText has to handle them before it asks
// here.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Blanks, control characters and full-width blanks only: nothing a reader could show.
bool IsBlank(const std::string& sjis) {
    for (size_t i = 0; i < sjis.size();) {
        const Cp932Char ch = DecodeCp932(sjis, i);
        // A lead byte without its second byte ends the text. XmltvText stops at the same place, so
        // a text found blank here would not have shown anything there.
        if (IsCutOffLead(sjis, i, ch)) break;
        if (ch.code != ' ' && ch.code != 0x3000 && !IsControl(ch.code)) return false;
        i += ch.length;
    }
    return true;
}

void TakeLonger(std::string& kept, const std::string& other) {
    std::string trimmed = TrimBlanks(other);
    // Lengths are in bytes, and on a tie the text already kept stays.
    if (trimmed.size() > kept.size()) kept = std::move(trimmed);
}

}  // namespace

std::string XmltvChannelId(const std::string& areaCode, const std::string& channel) {
    // Eight hex digits and the closing null. %08x pads with zeros, so a hash of 1a2b gives
    // 00001a2b.
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", NameHash(channel));
    return std::string(hash) + "." + areaCode + ".kestrel";
}

std::string XmltvTime(TDateTime value) {
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char buf[32];
    // Fixed width with the largest unit first, so that for four-digit years comparing two of these
    // strings compares the times; Document relies on this.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d +0900", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string XmltvText(const std::string& sjis, bool inAttribute) {
    std::string out;
    // A two-byte Shift_JIS character often takes three bytes in UTF-8, hence half as much again.
    out.reserve(sjis.size() + sjis.size() / 2);
    for (size_t i = 0; i < sjis.size();) {
        const Cp932Char ch = DecodeCp932(sjis, i);
        if (IsCutOffLead(sjis, i, ch)) break;
        // Advanced before the switch, because its cases continue the loop directly.
        i += ch.length;
        switch (ch.code) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += inAttribute ? "&quot;" : "\"";
                continue;
            case '\r':
                out += "&#13;";  // a reader would turn a bare CR into LF
                continue;
            case '\n':
                // In an attribute a reader turns a bare LF or tab into a space; as character
                // references they survive.
                out += inAttribute ? "&#10;" : "\n";
                continue;
            case '\t':
                out += inAttribute ? "&#9;" : "\t";
                continue;
            default:
                break;
        }
        // XML 1.0 cannot hold C0 controls, and the XMLTV validator rejects C1 ones.
        if (IsControl(ch.code)) continue;
        AppendUtf8(out, ch.code);
    }
    return out;
}

void XmltvWriter::SetChannelNumbers(const std::string& areaCode,
                                    const std::unordered_map<std::string, std::string>& numbers) {
    for (const auto& [channel, number] : numbers) {
        numbers_[XmltvChannelId(areaCode, channel)] = number;
    }
}

void XmltvWriter::Add(const std::string& areaCode, const ProgrammeRecord& record) {
    const std::string id = XmltvChannelId(areaCode, record.channel);
    auto channel = channelIndex_.find(id);
    if (channel == channelIndex_.end()) {
        // channels_.size() is read before the push_back, so it is the place the new channel gets.
        // Places are stored rather than pointers because the vectors move their elements as they
        // grow.
        channel = channelIndex_.emplace(id, channels_.size()).first;
        channels_.push_back({id, record.channel});
    }
    // The start enters the key as text to the second, so starts that print alike are one
    // programme.
    const std::string key = id + " " + XmltvTime(record.start);
    auto found = entryIndex_.find(key);
    if (found == entryIndex_.end()) {
        entryIndex_.emplace(key, entries_.size());
        // The first record is stored as it comes, untrimmed; trimming applies to the texts that
        // later records bring.
        entries_.push_back({channel->second, record});
        return;
    }
    ++joined_;
    ProgrammeRecord& kept = entries_[found->second].record;
    TakeLonger(kept.title, record.title);
    if (record.end > kept.end) kept.end = record.end;
    TakeLonger(kept.memo, record.memo);
    TakeLonger(kept.url, record.url);
}

std::string XmltvWriter::Document(bool withProgrammes, XmltvCounts* counts) const {
    XmltvCounts n;
    n.joined = joined_;
    // The title as readers see it: the page markers become elements of their own.
    std::vector<std::string> titles(entries_.size());
    std::vector<PageMarkerSet> markers(entries_.size(), 0);
    // A channel whose titles are all blank stays false and gets no element, so no channel is
    // listed without a programme to show.
    std::vector<bool> shown(channels_.size(), false);
    for (size_t i = 0; i < entries_.size(); ++i) {
        titles[i] = TitleAndMarkers(entries_[i].record.title, markers[i]);
        if (IsBlank(titles[i])) {
            // Counted without programmes too, while n.programmes then stays 0.
            ++n.blankTitles;
        } else {
            shown[entries_[i].channel] = true;
        }
    }

    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
        "<tv";
    if (!sourceUrl_.empty()) doc += " source-info-url=\"" + XmltvText(sourceUrl_, true) + "\"";
    doc += " generator-info-name=\"Kestrel/" KESTREL_FILE_VERSION "\">\n";
    for (size_t c = 0; c < channels_.size(); ++c) {
        if (!shown[c]) continue;
        doc += "  <channel id=\"" + channels_[c].id + "\">\n";
        doc +=
            "    <display-name lang=\"ja\">" + XmltvText(channels_[c].name) + "</display-name>\n";
        auto number = numbers_.find(channels_[c].id);
        // An empty number is treated like a missing one, which avoids an empty display-name.
        if (number != numbers_.end() && !number->second.empty()) {
            doc += "    <display-name>" + XmltvText(number->second) + "</display-name>\n";
        }
        doc += "  </channel>\n";
    }
    if (withProgrammes) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const ProgrammeRecord& r = e.record;
            if (IsBlank(titles[i])) continue;
            ++n.programmes;
            const std::string start = XmltvTime(r.start);
            doc += "  <programme start=\"" + start + "\"";
            // An end no later than the start is none: the last programme of a channel whose
            // listing gives no end ends at its own start.
            if (r.end != 0) {
                const std::string stop = XmltvTime(r.end);
                // Compared as text, so an end within the same second as the start gives no stop
                // either.
                if (stop > start) doc += " stop=\"" + stop + "\"";
            }
            doc += " channel=\"" + channels_[e.channel].id + "\">\n";
            doc += "    <title lang=\"ja\">" + XmltvText(titles[i]) + "</title>\n";
            // The listed end is cut off before the blank test, so a memo that holds nothing else
            // gives no desc.
            const std::string desc(WithoutListedEnd(r.memo));
            if (!IsBlank(desc)) doc += "    <desc lang=\"ja\">" + XmltvText(desc) + "</desc>\n";
            // The DTD puts url after category but before audio and the elements that follow it, so
            // the markers are written in two parts around the url.
            doc += MarkerCategories(markers[i]);
            if (!IsBlank(r.url)) doc += "    <url>" + XmltvText(r.url) + "</url>\n";
            doc += MarkerFlags(markers[i]);
            doc += "  </programme>\n";
        }
    }
    doc += "</tv>\n";
    if (counts) *counts = n;
    return doc;
}

}  // namespace kestrel
