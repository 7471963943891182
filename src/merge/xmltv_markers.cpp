/*
 * Splits the page markers off a title, turns them into XMLTV elements, and cuts a listed end time
 * off a memo. TitleAndMarkers sets bit m for entry m of kPageMarkers; MarkerCategories and
 * MarkerFlags read the bits back through the Marker enum.
 */
#include "merge/xmltv_markers.h"

#include "base/page_markers.h"
#include "base/sjis.h"
#include "base/text_normalise.h"

namespace kestrel {

namespace {

// The values are bit numbers and so must follow the order of kPageMarkers: kRepeat is 2 and tests
// the bit worth 4.
enum Marker : int { kTeletext, kLast, kRepeat, kNew, kSigned, kBilingual, kWeather, kNews };

bool Has(PageMarkerSet set, Marker m) { return (set >> m) & 1u; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TitleAndMarkers(std::string_view title, PageMarkerSet& markers) {
    markers = 0;
    std::string out;
    out.reserve(title.size());
    for (size_t i = 0; i < title.size();) {
        bool found = false;
        for (size_t m = 0; m < kPageMarkers.size() && !found; ++m) {
            // Near the end substr gives a shorter piece, which simply does not match. After a hit
            // the scan starts again behind the marker, so adjacent markers are both taken out.
            if (title.substr(i, kPageMarkers[m].size()) == kPageMarkers[m]) {
                markers |= 1u << m;
                i += kPageMarkers[m].size();
                found = true;
            }
        }
        if (found) continue;
        // Whole characters only: a marker never starts on a second byte.
        const size_t n =
            IsLeadByte(static_cast<unsigned char>(title[i])) && i + 1 < title.size() ? 2 : 1;
        // A lead byte at the very end has no partner and is copied alone.
        out.append(title, i, n);
        i += n;
    }
    return TrimBlanks(out);
}

std::string MarkerCategories(PageMarkerSet markers) {
    std::string out;
    // The texts go into the document without passing through XmltvText, so they must already be
    // UTF-8 and escaped.
    if (Has(markers, kNews)) {
        out +=
            "    <category "
            "lang=\"ja\">\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9</category>\n"
            "    <category lang=\"en\">News / Current affairs</category>\n";
    }
    if (Has(markers, kWeather)) {
        out +=
            "    <category lang=\"ja\">\xe5\xa4\xa9\xe6\xb0\x97</category>\n"
            "    <category lang=\"en\">News/Weather report</category>\n";
    }
    return out;
}

std::string MarkerFlags(PageMarkerSet markers) {
    std::string out;
    if (Has(markers, kBilingual))
        out += "    <audio>\n      <stereo>bilingual</stereo>\n    </audio>\n";
    if (Has(markers, kRepeat)) out += "    <previously-shown />\n";
    // 新番組, 最終回 in UTF-8.
    if (Has(markers, kNew)) {
        out += "    <premiere lang=\"ja\">\xe6\x96\xb0\xe7\x95\xaa\xe7\xb5\x84</premiere>\n";
    }
    if (Has(markers, kLast)) {
        out += "    <last-chance lang=\"ja\">\xe6\x9c\x80\xe7\xb5\x82\xe5\x9b\x9e</last-chance>\n";
    }
    // Separate from the premiere above because the DTD wants last-chance between the two.
    if (Has(markers, kNew)) out += "    <new />\n";
    if (Has(markers, kTeletext)) out += "    <subtitles type=\"teletext\" />\n";
    if (Has(markers, kSigned)) out += "    <subtitles type=\"deaf-signed\" />\n";
    return out;
}

// The result is a view into memo and must not outlive it.
std::string_view WithoutListedEnd(std::string_view memo) {
    std::string_view m = TrimBlanksView(memo);
    // "(～" h ":" mm ")" or "(～" hh ":" mm ")"
    static constexpr std::string_view kOpen = "(～";
    // The shortest tail after the opening has five bytes, as in "9:30)".
    if (m.size() < kOpen.size() + 5 || m.back() != ')') return m;
    // The minutes have two digits, so the colon is fourth from the end: in "21:30)" it is at place
    // 2 of 6.
    const size_t colon = m.size() - 4;
    if (m[colon] != ':' || !IsDigit(m[colon + 1]) || !IsDigit(m[colon + 2])) return m;
    size_t hour = colon;
    while (hour > 0 && colon - hour < 2 && IsDigit(m[hour - 1])) --hour;
    // The loop above takes at most two digits, so with "123:00" a digit stands where the opening
    // should be and the memo stays whole. The length test keeps the subtraction from wrapping
    // below 0.
    if (hour == colon || hour < kOpen.size() ||
        m.substr(hour - kOpen.size(), kOpen.size()) != kOpen)
        return m;
    const size_t at = hour - kOpen.size();
    if (at > 0 && IsTrailByte(m, static_cast<std::ptrdiff_t>(at) + 1)) return m;
    return TrimBlanksView(m.substr(0, at));
}

}  // namespace kestrel
