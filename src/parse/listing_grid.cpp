#include "parse/listing_grid.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/page_markers.h"
#include "base/sjis.h"
#include "base/sjis_search.h"
#include "base/stop_bytes.h"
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
    {"/moji.gif", kPageMarkers[0], true},
    {"/shu.gif", kPageMarkers[1], true},
    {"/sai.gif", kPageMarkers[2], true},
    {"/shin.gif", kPageMarkers[3], true},
    {"/shuwa.gif", kPageMarkers[4], true},
    {"/2.gif", kPageMarkers[5], true},
    {"/w.gif", kPageMarkers[6], false},
    {"/n.gif", kPageMarkers[7], false},
}};

constexpr size_t kLongestMarker = [] {
    size_t n = 0;
    for (const ImageMarker& m : kImageMarkers) n = std::max(n, m.marker.size());
    return n;
}();

// Every marker opens with the same character ("【"), so a search for markers is a search for
// its lead byte.
constexpr char kMarkerLead = kImageMarkers[0].marker[0];
constexpr char kMarkerSecond = kImageMarkers[0].marker[1];
static_assert([] {
    for (const ImageMarker& m : kImageMarkers) {
        if (m.marker.size() < 2 || m.marker[0] != kMarkerLead || m.marker[1] != kMarkerSecond)
            return false;
    }
    const auto lead = static_cast<unsigned char>(kMarkerLead);
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
}());

using MarkerLeads = StopBytes<static_cast<unsigned char>(kMarkerLead)>;

// f(i, marker) for each marker, unrolled: each comparison with a marker's text or file name is
// one with a constant, which needs no library call.
template <typename F, size_t... I>
void ForEachMarker(F&& f, std::index_sequence<I...>) {
    (f(I, kImageMarkers[I]), ...);
}
template <typename F>
void ForEachMarker(F&& f) {
    ForEachMarker(f, std::make_index_sequence<kImageMarkers.size()>());
}

// A whole decimal number with leading blanks and a sign allowed and nothing after the digits;
// anything else (overflow included) gives 1.
int SpanValue(std::string_view s) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Most spans are one or two digits.
    if (s.size() == 1 && digit(s[0])) return s[0] - '0';
    if (s.size() == 2 && digit(s[0]) && digit(s[1])) return (s[0] - '0') * 10 + (s[1] - '0');
    return ReadNumber(s, 1);
}

}  // namespace

ListingGrid::ListingGrid() : cells_(static_cast<size_t>(kColumns) * kRows), arena_(" ") {}

void ListingGrid::Clear() {
    for (int r = 0; r < usedRows_; ++r) {
        Span* row = &cells_[static_cast<size_t>(r) * kColumns];
        std::fill(row, row + usedColumns_, Span{});
    }
    usedRows_ = usedColumns_ = 0;
    arena_.resize(1);
    InTable = InRow = InCell = InBold = false;
    Row = Column = 0;
    RowSpan = ColSpan = 1;
    BoldText.clear();
    boldScanned_ = 0;
    markerSeen_ = {};
    PlainText.clear();
    Link.clear();
}

ListingGrid::Span* ListingGrid::cell(long long column, long long row) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
    return &cells_[static_cast<size_t>(row * kColumns + column)];
}

std::string_view ListingGrid::At(long long column, long long row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
    const Span& s = cells_[static_cast<size_t>(row * kColumns + column)];
    return std::string_view(arena_).substr(s.offset, s.length);
}

// The first free position of the current row at or right of from; a search inside the grid
// stops at column kColumns.
long long ListingGrid::firstFreeColumn(long long from) const {
    if (from < 0 || Row >= kRows) return from;
    const Span* row = &cells_[static_cast<size_t>(Row) * kColumns];
    while (from < kColumns && row[from].length != 0) ++from;
    return from;
}

void ListingGrid::Text(std::string_view text) {
    if (!InCell) return;
    const std::string_view t = TrimBlanksView(text);
    if (t.empty()) return;
    if (InBold) {
        appendBold(t);
    } else {
        PlainText += t;
    }
}

void ListingGrid::appendBold(std::string_view piece) { BoldText += piece; }

// Notes each once-only marker that BoldText holds (from a marker image or from the page's own
// text), searching only what came since the last time: an image asks, and most cells have none.
// Only a marker's lead byte that starts a character can open one; one near the end is tested
// again once more text has come.
void ListingGrid::noteMarkers() {
    const char* text = BoldText.data();
    const size_t size = BoldText.size();
    size_t from = boldScanned_;  // a character start
    size_t again = std::string::npos;
    // Whether the byte at `at` is a second byte: an odd run of lead bytes stands before it, back
    // to `from` at most.
    const auto secondByte = [text, &from](size_t at) {
        size_t leads = 0;
        while (at - leads > from && IsLeadByte(static_cast<unsigned char>(text[at - leads - 1])))
            ++leads;
        return leads % 2 == 1;
    };
    while (from < size) {
        // Bold pieces are short: an inline search, not a call.
        const char* hit = MarkerLeads::Find(text + from, text + size);
        if (hit == text + size) break;
        const size_t at = static_cast<size_t>(hit - text);
        if (secondByte(at)) {
            from = at + 1;
            continue;
        }
        const std::string_view rest(text + at, size - at);
        if (rest.size() < 2 || rest[1] == kMarkerSecond) {
            ForEachMarker([&](size_t i, const ImageMarker& m) {
                if (m.once && !markerSeen_[i] && rest.starts_with(m.marker)) markerSeen_[i] = true;
            });
        }
        if (again == std::string::npos && at + kLongestMarker > size) again = at;
        from = at + 2;
    }
    if (again != std::string::npos) {
        boldScanned_ = again;
    } else if (from >= size) {
        boldScanned_ = from;
    } else {
        // The end is a character start unless the text ends in half a character.
        boldScanned_ = secondByte(size) ? size + 1 : size;
    }
}

void ListingGrid::readLink(const THTMLTagView& tag) {
    tag.ForEachParam([this](std::string_view raw) {
        std::string_view value;
        if (ParamNamed(raw, "HREF", value)) takeLink(value);
    });
}

void ListingGrid::readImage(const THTMLTagView& tag) {
    tag.ForEachParam([this](std::string_view raw) {
        std::string_view value;
        if (ParamNamed(raw, "SRC", value)) takeImage(value);
    });
}

void ListingGrid::readSpans(const THTMLTagView& tag) {
    if (!tag.HasParams()) {
        RowSpan = ColSpan = 1;
        return;
    }
    // A span the tag does not name keeps its value from the cell before.
    tag.ForEachParam([this](std::string_view raw) {
        // Both names are 7 bytes long: the attribute is 7 bytes, or 7 and an "=".
        if (raw.size() < 7 || (raw.size() > 7 && raw[7] != '=')) return;
        // With a value the attribute holds 8 bytes and more: the name packs from one load.
        const uint64_t name =
            raw.size() > 7 ? PackUpperName8(raw.data(), 7) : PackUpperName(raw.substr(0, 7));
        int* span = name == PackUpperName("ROWSPAN")   ? &RowSpan
                    : name == PackUpperName("COLSPAN") ? &ColSpan
                                                       : nullptr;
        if (!span) return;
        *span = SpanValue(WithoutEnclosingQuotes(raw.substr(std::min<size_t>(raw.size(), 8))));
    });
}

void ListingGrid::writeCell() {
    if (ColSpan >= 1 && RowSpan >= 1 && Row < kRows) {
        // Only the offsets that land inside the grid; a huge span costs no more than the grid.
        const long long jFirst = std::max(0LL, -Column);
        const long long jEnd = std::min<long long>(ColSpan, kColumns - Column);
        const long long kEnd = std::min<long long>(RowSpan, kRows - Row);
        if (jFirst < jEnd && kEnd > 0) {
            usedRows_ = std::max(usedRows_, static_cast<int>(Row + kEnd));
            usedColumns_ = std::max(usedColumns_, static_cast<int>(Column + jEnd));
        }
        for (long long j = jFirst; j < jEnd; ++j) {
            for (long long k = 0; k < kEnd; ++k) {
                Span* pos = cell(Column + j, Row + k);
                if (j == 0 && k == 0) {
                    pos->offset = arena_.size();
                    if (!BoldText.empty()) {
                        arena_ += BoldText;
                        arena_ += ';';
                        arena_ += PlainText;
                        arena_ += ';';
                        arena_ += Link;
                    } else {
                        arena_ += PlainText;
                        arena_ += ' ';
                    }
                    pos->length = arena_.size() - pos->offset;
                } else {
                    *pos = Span{0, 1};  // the arena's leading blank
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
    // Most links begin with their address, or with the quote before it (a one-byte character).
    const size_t http = href.starts_with("http://")    ? 0
                        : href.starts_with("'http://") ? 1
                                                       : FindWholeChars(href, "http://");
    if (http == std::string_view::npos) {
        Link.assign(href);
    } else {
        // The last byte is left out: the closing quote of an address in single quotes.
        Link.assign(href.substr(http, href.size() - 1 - http));
    }
}

// Every marker's file name begins with "/": the markers a value contains are found at its
// slashes that start a character, in one pass, and the first of the table among them applies.
void ListingGrid::takeImage(std::string_view src) {
    static_assert([] {
        for (const ImageMarker& m : kImageMarkers) {
            if (m.src.empty() || m.src[0] != '/') return false;
        }
        return true;
    }());
    std::array<bool, kImageMarkers.size()> contained = {};
    // Character by character: a slash that is a character's second byte starts no name.
    for (size_t at = 0; at < src.size();) {
        const auto c = static_cast<unsigned char>(src[at]);
        if (c != '/') {
            at += IsLeadByte(c) ? 2 : 1;
            continue;
        }
        const std::string_view rest = src.substr(at);
        ForEachMarker([&](size_t i, const ImageMarker& m) {
            if (rest.size() >= m.src.size() && rest[1] == m.src[1] && rest.starts_with(m.src)) {
                contained[i] = true;
            }
        });
        ++at;
    }
    for (size_t i = 0; i < kImageMarkers.size(); ++i) {
        const ImageMarker& m = kImageMarkers[i];
        if (!contained[i]) continue;
        if (m.once) {
            noteMarkers();  // again only searches what is new
            if (markerSeen_[i]) continue;
        }
        appendBold(m.marker);
        return;
    }
}

}  // namespace kestrel
