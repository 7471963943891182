#include "parse/listing_grid.h"

#include <algorithm>
#include <array>

#include "base/sjis.h"
#include "base/sjis_search.h"
#include "base/text_normalise.h"
#include "parse/listing_number.h"
#include "platform/services.h"

namespace kestrel {

namespace {

// Column is kept in this range, so adding any span can never overflow; positions outside the
// grid are read as free and written nowhere.
constexpr long long kColumnLimit = 1LL << 40;

struct ImageMarker {
    std::string_view src;
    std::string_view marker;
    bool once;  // not added when the bold text already holds it
};

// Tested in this order; the first that applies wins.
constexpr std::array<ImageMarker, ListingGrid::kMarkerCount> kImageMarkers = {{
    {"/moji.gif", "【文字】", true},
    {"/shu.gif", "【終】", true},
    {"/sai.gif", "【再】", true},
    {"/shin.gif", "【新】", true},
    {"/shuwa.gif", "【手話】", true},
    {"/2.gif", "【二】", true},
    {"/w.gif", "【天気】", false},
    {"/n.gif", "【ニュース】", false},
}};

constexpr size_t kLongestMarker = [] {
    size_t n = 0;
    for (const ImageMarker& m : kImageMarkers) n = std::max(n, m.marker.size());
    return n;
}();

// A whole decimal number with leading blanks and a sign allowed and nothing after the digits;
// anything else (overflow included) gives 1.
int SpanValue(std::string_view s) { return ReadNumber(s, 1); }

}  // namespace

ListingGrid::ListingGrid() : cells_(static_cast<size_t>(kColumns) * kRows) {}

std::string* ListingGrid::cell(long long column, long long row) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
    return &cells_[static_cast<size_t>(column * kRows + row)];
}

std::string_view ListingGrid::At(long long column, long long row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
    return cells_[static_cast<size_t>(column * kRows + row)];
}

// The first free position of the current row at or right of from; a search inside the grid
// stops at column kColumns.
long long ListingGrid::firstFreeColumn(long long from) const {
    if (from < 0 || Row >= kRows) return from;
    while (from < kColumns && !At(from, Row).empty()) ++from;
    return from;
}

void ListingGrid::Handle(const THTMLToken& token) {
    if (const auto* tag = std::get_if<THTMLTag>(&token)) {
        handleTag(*tag);
        return;
    }
    if (!InCell) return;
    std::string t = TrimBlanks(std::get<THTMLText>(token).Text);
    if (t.empty()) return;
    if (InBold) {
        appendBold(t);
    } else {
        PlainText += t;
    }
}

// Notes each once-only marker as soon as it appears in BoldText (from a marker image or from
// the page's own text), so that an image costs no scan of the text collected so far.
void ListingGrid::appendBold(std::string_view piece) {
    BoldText += piece;
    size_t p = boldScanned_;
    bool complete = true;
    while (p < BoldText.size()) {
        for (size_t i = 0; i < kImageMarkers.size(); ++i) {
            const ImageMarker& m = kImageMarkers[i];
            if (m.once && !markerSeen_[i] && BoldText[p] == m.marker[0] &&
                BoldText.compare(p, m.marker.size(), m.marker) == 0) {
                markerSeen_[i] = true;
            }
        }
        // A position near the end is tested again once more text has come.
        complete = complete && p + kLongestMarker <= BoldText.size();
        p += IsLeadByte(static_cast<unsigned char>(BoldText[p])) ? 2 : 1;
        if (complete) boldScanned_ = p;
    }
}

void ListingGrid::handleTag(const THTMLTag& tag) {
    using namespace std::string_view_literals;
    std::string_view name = tag.Name;
    if (name == "TABLE"sv) {
        InTable = true;
        InRow = InCell = InBold = false;
    } else if (name == "/TABLE"sv) {
        InTable = false;
        InBold = false;
    } else if (name == "TR"sv) {
        if (!InTable) return;
        Column = firstFreeColumn(0);
        InRow = true;
    } else if (name == "/TR"sv) {
        if (!InRow) return;
        InRow = false;
        InBold = false;
        Column = 0;
        ++Row;
    } else if (name == "TD"sv || name == "TH"sv) {
        if (!InRow) return;
        InCell = true;
        InBold = false;
        readSpans(tag);
    } else if (name == "/TD"sv || name == "/TH"sv) {
        writeCell();
    } else if (name == "B"sv || name == "/B"sv) {
        if (InCell) InBold = name == "B"sv;
    } else if (name == "A"sv) {
        if (!InCell) return;
        for (const THTMLParam& p : tag.Params) {
            if (p.Name == "HREF"sv) takeLink(p.Value);
        }
    } else if (name == "IMG"sv) {
        if (!InCell) return;
        for (const THTMLParam& p : tag.Params) {
            if (p.Name == "SRC"sv) takeImage(p.Value);
        }
    }
}

void ListingGrid::readSpans(const THTMLTag& tag) {
    if (tag.Params.empty()) {
        RowSpan = ColSpan = 1;
        return;
    }
    // A span the tag does not name keeps its value from the cell before.
    using namespace std::string_view_literals;
    for (const THTMLParam& p : tag.Params) {
        if (p.Name == "ROWSPAN"sv) RowSpan = SpanValue(p.Value);
        if (p.Name == "COLSPAN"sv) ColSpan = SpanValue(p.Value);
    }
}

void ListingGrid::writeCell() {
    if (ColSpan >= 1 && RowSpan >= 1 && Row < kRows) {
        // Only the offsets that land inside the grid; a huge span costs no more than the grid.
        long long jFirst = std::max(0LL, -Column);
        long long jEnd = std::min<long long>(ColSpan, kColumns - Column);
        long long kEnd = std::min<long long>(RowSpan, kRows - Row);
        for (long long j = jFirst; j < jEnd; ++j) {
            for (long long k = 0; k < kEnd; ++k) {
                std::string* pos = cell(Column + j, Row + k);
                if (j == 0 && k == 0) {
                    if (!BoldText.empty()) {
                        *pos = BoldText + ";" + PlainText + ";" + Link;
                    } else {
                        *pos = PlainText + " ";
                    }
                } else {
                    *pos = " ";
                }
            }
            platform::Ui().pump();
        }
    }
    InCell = false;
    InBold = false;
    BoldText.clear();
    boldScanned_ = 0;
    markerSeen_ = {};
    PlainText.clear();
    Link.clear();
    Column = std::clamp(Column + ColSpan, -kColumnLimit, kColumnLimit);
    Column = firstFreeColumn(Column);
}

void ListingGrid::takeLink(std::string_view href) {
    size_t http = FindWholeChars(href, "http://");
    if (http == std::string_view::npos) {
        Link.assign(href);
    } else {
        // The last byte is left out: the closing quote of an address in single quotes.
        Link.assign(href.substr(http, href.size() - 1 - http));
    }
}

void ListingGrid::takeImage(std::string_view src) {
    for (size_t i = 0; i < kImageMarkers.size(); ++i) {
        const ImageMarker& m = kImageMarkers[i];
        if (!ContainsWholeChars(src, m.src)) continue;
        if (m.once && markerSeen_[i]) continue;
        appendBold(m.marker);
        return;
    }
}

}  // namespace kestrel
