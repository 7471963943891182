// The grid file: one listing page's tables as lines of comma-terminated cells.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "parse/listing_grid.h"

namespace kestrel {

// Lays out the tables of cached pages and writes their grid files. One writer serves page after
// page: its grid and buffers are reused, so a page costs no allocation once they have grown.
class GridFileWriter {
  public:
    // As WriteGridFile.
    int Write(const std::string& PagePath, const std::string& GridPath);
    // The grid file's text of a page read by `read` (PageReadAhead::take's form, which swaps
    // the page's bytes into the buffer it is given), without a file: the parse stage hands the
    // text straight to its reader. Returns the rows as Write does; Text() holds the text when
    // there are rows.
    int Lay(const std::string& PagePath, const std::function<bool(std::string&)>& read);
    const std::string& Text() const { return file_; }

  private:
    template <typename Read, typename Output>
    int write(const std::string& pagePath, Read&& read, Output&& output);
    void layOut(std::string_view bytes);
    void layOutFile();

    ListingGrid grid_;
    std::string page_;
    std::string file_;
};

// Lays out the tables of the cached page PagePath and writes them to GridPath when it finds a
// table row. Returns the number of rows found; a page without rows is deleted.
int WriteGridFile(const std::string& PagePath, const std::string& GridPath);

// One cell and its ",". A cell that holds a "," is written in double quotes, its own double
// quotes doubled; a cell that begins with a double quote gets a blank before it. Read back with
// SplitCsvLine, each stays one field with its text intact.
void AppendGridCell(std::string& line, std::string_view cell);

}  // namespace kestrel
