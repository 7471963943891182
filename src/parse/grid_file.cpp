#include "parse/grid_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/error.h"
#include "parse/html_parser.h"
#include "platform/services.h"

namespace kestrel {

namespace {
bool HasComma(std::string_view cell) {
    // Most cells are a blank or a short text: a loop is cheaper than a search call.
    if (cell.size() > 32) return cell.find(',') != std::string_view::npos;
    for (char c : cell) {
        if (c == ',') return true;
    }
    return false;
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
void AppendGridLine(std::string& out, const ListingGrid& grid, long long row) {
    // Most lines have no cell that needs quotes or a blank first: those are copied in one go.
    size_t length = 0;
    int cells = 0;
    bool plain = true;
    for (; cells < ListingGrid::kColumns; ++cells) {
        const std::string_view cell = grid.At(cells, row);
        if (cell.empty()) break;
        plain = plain && cell.front() != '"' && !HasComma(cell);
        length += cell.size() + 1;
    }
    if (!plain) {
        for (int c = 0; c < cells; ++c) AppendGridCell(out, grid.At(c, row));
        return;
    }
    const size_t at = out.size();
    out.resize(at + length);
    char* w = out.data() + at;
    for (int c = 0; c < cells; ++c) {
        const std::string_view cell = grid.At(c, row);
        std::memcpy(w, cell.data(), cell.size());
        w += cell.size();
        *w++ = ',';
    }
}
}  // namespace

std::string GridLine(const ListingGrid& grid, long long row) {
    std::string line;
    AppendGridLine(line, grid, row);
    return line;
}

// One attempt at creating the file; the whole file then goes out in one write.
void GridFileWriter::writeGrid(const std::string& gridPath) {
    const std::unique_ptr<platform::FileWriter> file = platform::Fs().createWriter(gridPath);
    if (!file) return;
    file_.clear();
    for (long long r = 0; r <= grid_.Rows(); ++r) {
        AppendGridLine(file_, grid_, r);
        file_ += "\r\n";
        platform::Ui().pump();
    }
    const bool written = file->write(file_);
    if (!file->finish() || !written) {
        throw KestrelError(FileErrorText(FileAction::Write, gridPath));
    }
}

int GridFileWriter::collectRows(const std::string& pagePath, const std::string& gridPath) {
    if (!platform::Fs().readFile(pagePath, page_)) {
        throw KestrelError(FileErrorText(FileAction::Open, pagePath));
    }
    std::string_view bytes = page_;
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
    if (grid_.Rows() > 0) writeGrid(gridPath);
    return static_cast<int>(std::min<long long>(grid_.Rows(), INT32_MAX));
}

int GridFileWriter::Write(const std::string& PagePath, const std::string& GridPath) {
    grid_.Clear();
    int rows = 0;
    try {
        rows = collectRows(PagePath, GridPath);
    } catch (...) {
        if (grid_.Rows() == 0) platform::Fs().removeFile(PagePath);
        throw;
    }
    if (rows == 0) platform::Fs().removeFile(PagePath);
    return rows;
}

int WriteGridFile(const std::string& PagePath, const std::string& GridPath) {
    GridFileWriter writer;
    return writer.Write(PagePath, GridPath);
}

}  // namespace kestrel
