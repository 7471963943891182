// The text grid of a listing page: each table cell laid over every grid position it covers,
// with its bold text, other text and link kept apart.
#pragma once

#include <array>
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

    // One token of the page, in document order.
    void Handle(const THTMLToken& token);

    // Table rows found so far (may exceed kRows; rows past the grid hold nothing).
    long long Rows() const { return Row; }
    // The text at a position; empty when free or outside the grid.
    std::string_view At(long long column, long long row) const;

  private:
    void handleTag(const THTMLTag& tag);
    void readSpans(const THTMLTag& tag);
    void writeCell();
    void takeLink(std::string_view href);
    void takeImage(std::string_view src);
    void appendBold(std::string_view piece);
    std::string* cell(long long column, long long row);
    long long firstFreeColumn(long long from) const;

    std::vector<std::string> cells_;  // column-major, kColumns * kRows

    bool InTable = false;
    bool InRow = false;
    bool InCell = false;
    bool InBold = false;
    long long Row = 0;
    long long Column = 0;  // may leave the grid on either side; kept within kColumnLimit
    int RowSpan = 1;
    int ColSpan = 1;
    std::string BoldText;
    size_t boldScanned_ = 0;  // BoldText is searched for markers up to here
    std::array<bool, kMarkerCount> markerSeen_ = {};
    std::string PlainText;
    std::string Link;
};

}  // namespace kestrel
