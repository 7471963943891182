#include "parse/grid_file.h"

#include <algorithm>
#include <cstdint>

#include "base/error.h"
#include "parse/html_parser.h"
#include "parse/listing_grid.h"
#include "parse/page_lines.h"
#include "platform/services.h"
#include "platform/text_file.h"

namespace kestrel {

void AppendGridCell(std::string& line, std::string_view cell) {
    if (cell.find(',') != std::string_view::npos) {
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

std::string GridLine(const ListingGrid& grid, long long row) {
    std::string line;
    for (int c = 0; c < ListingGrid::kColumns; ++c) {
        std::string_view cell = grid.At(c, row);
        if (cell.empty()) break;
        AppendGridCell(line, cell);
    }
    return line;
}

namespace {

void WriteGrid(const ListingGrid& grid, const std::string& gridPath) {
    platform::TextFile file(gridPath);
    if (!platform::RewriteRetrying(file, 0)) return;
    for (long long r = 0; r <= grid.Rows(); ++r) {
        file.writeLine(GridLine(grid, r));
        platform::Ui().pump();
    }
    if (!file.close()) throw KestrelError(FileErrorText(FileAction::Write, gridPath));
}

int CollectRows(const std::string& pagePath, const std::string& gridPath, ListingGrid& grid) {
    std::string bytes;
    if (!platform::Fs().readFile(pagePath, bytes)) {
        throw KestrelError(FileErrorText(FileAction::Open, pagePath));
    }
    THTMLParser parser;
    parser.Lines = SplitPageLines(bytes);
    bytes = std::string();
    parser.Execute();
    for (const THTMLToken& token : parser.Tokens) {
        grid.Handle(token);
        platform::Ui().pump();
    }
    if (grid.Rows() > 0) WriteGrid(grid, gridPath);
    return static_cast<int>(std::min<long long>(grid.Rows(), INT32_MAX));
}

}  // namespace

int WriteGridFile(const std::string& PagePath, const std::string& GridPath) {
    ListingGrid grid;
    int rows = 0;
    try {
        rows = CollectRows(PagePath, GridPath, grid);
    } catch (...) {
        if (grid.Rows() == 0) platform::Fs().removeFile(PagePath);
        throw;
    }
    if (rows == 0) platform::Fs().removeFile(PagePath);
    return rows;
}

}  // namespace kestrel
