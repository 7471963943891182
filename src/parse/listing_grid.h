// The text grid of a listing page: each table cell laid over every grid position it covers,
// with its bold text, other text and link kept apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse/html_parser.h"

namespace kestrel {

class ListingGrid {
  public:
    static constexpr int kColumns = 64;
    static constexpr int kRows = 64;
    static constexpr size_t kMarkerCount = 8;  // rows of the image marker table

    ListingGrid();

    // Every position free and the state as at the start of a page. The grid keeps its memory,
    // and only the positions written since the last Clear are cleared.
    void Clear();

    // One token of the page, in document order. A text is the token's decoded text; it counts
    // only while WantsText().
    void Tag(const THTMLTagView& tag);
    void Text(std::string_view text);
    bool WantsText() const { return InCell; }

    // Table rows found so far (may exceed kRows; rows past the grid hold nothing).
    long long Rows() const { return Row; }
    // The text at a position; empty when free or outside the grid.
    std::string_view At(long long column, long long row) const;
    // Every text the positions written hold, back to back (and a blank).
    std::string_view Texts() const { return arena_; }
    // Calls f(std::string_view) for the texts of a row from column 0 up to its first free
    // position (none for a row outside the grid), as the grid file holds them.
    template <typename F>
    void ForEachLeadingCell(long long row, F&& f) const;

  private:
    // A position's text in arena_; length 0 when free.
    struct Span {
        size_t offset = 0;
        size_t length = 0;
    };

    // Kept out of line: Tag stays small, and most tags need none of them.
    [[gnu::noinline]] void readSpans(const THTMLTagView& tag);
    [[gnu::noinline]] void readLink(const THTMLTagView& tag);
    [[gnu::noinline]] void readImage(const THTMLTagView& tag);
    [[gnu::noinline]] void writeCell();
    void takeLink(std::string_view href);
    void takeImage(std::string_view src);
    void appendBold(std::string_view piece);
    void noteMarkers();
    Span* cell(long long column, long long row);
    long long firstFreeColumn(long long from) const;

    std::vector<Span> cells_;  // row by row, kRows * kColumns
    std::string arena_;        // the texts of the positions written; " " first
    int usedRows_ = 0;         // positions written lie within these rows and columns
    int usedColumns_ = 0;

    // The reading state, under the names the inherited design gives it (hence no trailing '_');
    // the grid's own bookkeeping above and below has one.
    bool InTable = false;  // after a <table>, before its </table>: rows count only there
    bool InRow = false;    // inside a <tr>: cells count only there
    bool InCell = false;   // inside a <td> or <th>: texts go to the cell being read
    bool InBold = false;   // inside a cell's <b>: texts go to BoldText, not PlainText
    long long Row = 0;     // the row of the cell being read, from 0
    // The column of the cell being read; it may leave the grid on either side, and is kept
    // within kColumnLimit.
    long long Column = 0;
    int RowSpan = 1;  // the cell's ROWSPAN and COLSPAN, at least 1
    int ColSpan = 1;
    std::string BoldText;     // the cell's bold texts (start time and title), markers among them
    size_t boldScanned_ = 0;  // BoldText is searched for markers from here (a character start)
    std::array<bool, kMarkerCount> markerSeen_ = {};  // the image markers the cell showed
    std::string PlainText;                            // the cell's other texts (the memo)
    std::string Link;  // the cell's last link, the programme's address
};

namespace grid_detail {

// The tags the grid reads, found from a name's number through a table of 16: one load and one
// comparison, then one jump, however the page mixes them.
enum class GridTag : uint8_t {
    None,
    Cell,
    CellEnd,
    Bold,
    BoldEnd,
    Link,
    Image,
    Row,
    RowEnd,
    Table,
    TableEnd
};

struct TagSlot {
    uint64_t key = 0;  // no name packs to 0, and a slot's tag for it is None
    GridTag tag = GridTag::None;
};

struct GridTagName {
    std::string_view name;
    GridTag tag;
};
inline constexpr GridTagName kGridTagNames[] = {
    {"TD", GridTag::Cell},     {"TH", GridTag::Cell},     {"/TD", GridTag::CellEnd},
    {"/TH", GridTag::CellEnd}, {"B", GridTag::Bold},      {"/B", GridTag::BoldEnd},
    {"A", GridTag::Link},      {"IMG", GridTag::Image},   {"TR", GridTag::Row},
    {"/TR", GridTag::RowEnd},  {"TABLE", GridTag::Table}, {"/TABLE", GridTag::TableEnd},
};

constexpr size_t TagSlotOf(uint64_t key) { return (key * 0x1e5df83b1754db61) >> 60; }

inline constexpr std::array<TagSlot, 16> kTagSlots = [] {
    std::array<TagSlot, 16> slots{};
    for (const auto& [name, tag] : kGridTagNames) {
        TagSlot& slot = slots[TagSlotOf(PackUpperName(name))];
        if (slot.tag != GridTag::None) throw "two names share a slot: choose another multiplier";
        slot = {PackUpperName(name), tag};
    }
    return slots;
}();

inline GridTag GridTagOf(uint64_t key) {
    const TagSlot& slot = kTagSlots[TagSlotOf(key)];
    return slot.key == key ? slot.tag : GridTag::None;
}

}  // namespace grid_detail

// Inline: it runs for every tag of the page, and most tags are no grid tag or change a flag.
inline void ListingGrid::Tag(const THTMLTagView& tag) {
    using grid_detail::GridTag;
    switch (grid_detail::GridTagOf(tag.NameKey)) {
        case GridTag::Cell:
            if (!InRow) return;
            InCell = true;
            InBold = false;
            readSpans(tag);
            return;
        case GridTag::CellEnd:
            writeCell();
            return;
        case GridTag::Bold:
            if (InCell) InBold = true;
            return;
        case GridTag::BoldEnd:
            if (InCell) InBold = false;
            return;
        case GridTag::Link:
            if (InCell) readLink(tag);
            return;
        case GridTag::Image:
            if (InCell) readImage(tag);
            return;
        case GridTag::Row:
            if (!InTable) return;
            Column = firstFreeColumn(0);
            InRow = true;
            return;
        case GridTag::RowEnd:
            if (!InRow) return;
            InRow = false;
            InBold = false;
            Column = 0;
            ++Row;
            return;
        case GridTag::Table:
            InTable = true;
            InRow = InCell = InBold = false;
            return;
        case GridTag::TableEnd:
            InTable = false;
            InBold = false;
            return;
        case GridTag::None:
            return;
    }
}

template <typename F>
void ListingGrid::ForEachLeadingCell(long long row, F&& f) const {
    if (row < 0 || row >= kRows) return;
    const Span* cells = &cells_[static_cast<size_t>(row) * kColumns];
    for (int c = 0; c < kColumns && cells[c].length != 0; ++c) {
        f(std::string_view(arena_.data() + cells[c].offset, cells[c].length));
    }
}

}  // namespace kestrel
