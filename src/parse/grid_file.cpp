#include "parse/grid_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/error.h"
#include "base/stop_bytes.h"
#include "parse/html_parser.h"
#include "platform/services.h"

namespace kestrel {

namespace {
bool HasComma(std::string_view cell) {
    const char* end = cell.data() + cell.size();
    return StopBytes<','>::Find(cell.data(), end) != end;
}
}  // namespace

void AppendGridCell(std::string& line, std::string_view cell) {
    if (HasComma(cell)) {
        line += '"';
        for (char c : cell) {
            if (c == '"') line += '"';  // doubled inside quotes
            line += c;
        }
        line += '"';
    } else {
        // Unquoted, a leading double quote would be read as the start of a quoted field.
        if (!cell.empty() && cell.front() == '"') line += ' ';
        line += cell;
    }
    line += ',';
}

namespace {
// `mayQuote`: some text of the grid holds a comma or a double quote.
void AppendGridLine(std::string& out, const ListingGrid& grid, long long row, bool mayQuote) {
    // Most lines have no cell that needs quotes or a blank first: those are copied in one go.
    size_t length = 0;
    bool plain = true;
    grid.ForEachLeadingCell(row, [&](std::string_view cell) {
        plain = plain && (!mayQuote || (cell.front() != '"' && !HasComma(cell)));
        length += cell.size() + 1;
    });
    if (!plain) {
        grid.ForEachLeadingCell(row, [&](std::string_view cell) { AppendGridCell(out, cell); });
        return;
    }
    const size_t at = out.size();
    out.resize(at + length);
    char* w = out.data() + at;
    grid.ForEachLeadingCell(row, [&](std::string_view cell) {
        if (cell.size() == 1) {
            *w++ = cell[0];  // most positions are covered ones: a blank
        } else {
            std::memcpy(w, cell.data(), cell.size());
            w += cell.size();
        }
        *w++ = ',';
    });
}
}  // namespace

// The grid as the file's text, into file_.
void GridFileWriter::layOutFile() {
    file_.clear();
    // Most pages have no text that needs quoting: then no cell is looked at for it.
    const std::string_view texts = grid_.Texts();
    const bool mayQuote = StopBytes<',', '"'>::Find(texts.data(), texts.data() + texts.size()) !=
                          texts.data() + texts.size();
    for (long long r = 0; r <= grid_.Rows(); ++r) {
        AppendGridLine(file_, grid_, r, mayQuote);
        file_ += "\r\n";
        platform::Ui().pump();
    }
}

// The page's tokens into the grid.
void GridFileWriter::layOut(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));  // a NUL byte ends the text
    THTMLScanner scanner(bytes);
    platform::Dispatcher& ui = platform::Ui();
    for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
        if (t == THTMLScanner::Token::Tag) {
            grid_.Tag(scanner.Tag());
        } else if (grid_.WantsText()) {
            grid_.Text(scanner.Text());  // decoded only where the grid keeps it
        }
        ui.pump();
    }
}

// read() brings the page into page_; its grid is laid out and, when it has rows, output()
// writes them.
template <typename Read, typename Output>
int GridFileWriter::write(const std::string& pagePath, Read&& read, Output&& output) {
    grid_.Clear();
    file_.clear();
    try {
        if (!read()) throw KestrelError(FileErrorText(FileAction::Open, pagePath));
        layOut(page_);
        if (grid_.Rows() > 0) output();
    } catch (...) {
        if (grid_.Rows() == 0) platform::Fs().removeFile(pagePath);
        throw;
    }
    const int rows = static_cast<int>(std::min<long long>(grid_.Rows(), INT32_MAX));
    if (rows == 0) platform::Fs().removeFile(pagePath);
    return rows;
}

// One attempt at creating the file; the whole file then goes out in one write.
int GridFileWriter::Write(const std::string& PagePath, const std::string& GridPath) {
    return write(
        PagePath, [&] { return platform::Fs().readFile(PagePath, page_); },
        [&] {
            const std::unique_ptr<platform::FileWriter> file =
                platform::Fs().createWriter(GridPath);
            if (!file) return;
            layOutFile();
            const bool written = file->write(file_);
            if (!file->finish() || !written) {
                throw KestrelError(FileErrorText(FileAction::Write, GridPath));
            }
        });
}

int GridFileWriter::Lay(const std::string& PagePath,
                        const std::function<bool(std::string&)>& read) {
    return write(
        PagePath, [&] { return read(page_); }, [&] { layOutFile(); });
}

int WriteGridFile(const std::string& PagePath, const std::string& GridPath) {
    GridFileWriter writer;
    return writer.Write(PagePath, GridPath);
}

}  // namespace kestrel
