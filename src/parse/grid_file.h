// The grid file: one listing page's tables as lines of comma-terminated cells.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "parse/listing_grid.h"
#include "platform/file_system.h"

namespace kestrel {

// The grid file as the parse stage keeps it: created at the first page with rows, kept open and
// rewritten for every such page, read back from the open file, and deleted when the object
// goes (at the stage's end).
class OpenGridFile {
  public:
    explicit OpenGridFile(std::string path) : path_(std::move(path)) {}
    ~OpenGridFile();
    OpenGridFile(const OpenGridFile&) = delete;
    OpenGridFile& operator=(const OpenGridFile&) = delete;

    const std::string& path() const { return path_; }
    // One attempt at creating the file while it is not open; false when it cannot be.
    bool open();
    bool isOpen() const { return file_ != nullptr; }
    // The file's content becomes text; false when the write fails.
    bool rewrite(std::string_view text);
    // The file's content; false when it is not open or cannot be read.
    bool read(std::string& text);

  private:
    std::string path_;
    std::unique_ptr<platform::ScratchFile> file_;
};

// Lays out the tables of cached pages and writes their grid files. One writer serves page after
// page: its grid and buffers are reused, so a page costs no allocation once they have grown.
class GridFileWriter {
  public:
    // As WriteGridFile.
    int Write(const std::string& PagePath, const std::string& GridPath);
    // The same into the kept grid file: written when the page has rows and the file is open or
    // can be created; a write error raises KestrelError.
    int Write(const std::string& PagePath, OpenGridFile& Grid);
    // As the one above for a page already read by `read` (PageReadAhead::take's form), which
    // swaps the page's bytes into the buffer it is given.
    int Write(const std::string& PagePath, const std::function<bool(std::string&)>& read,
              OpenGridFile& Grid);

  private:
    template <typename Read, typename Output>
    int write(const std::string& pagePath, Read&& read, Output&& output);
    void writeKept(OpenGridFile& grid);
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
