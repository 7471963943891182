// Any bytes as a cached page: the grid file must be written without touching memory outside
// the grid, and read back with SplitCsvLine it must give every cell as one field in its own
// column.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/csv_line.h"
#include "base/sjis.h"
#include "parse/grid_file.h"
#include "parse/html_parser.h"
#include "parse/listing_grid.h"
#include "parse/page_lines.h"
#include "platform/services.h"
#include "support/fakes.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

class MemoryFs : public kestrel::testing::MemoryFileSystem {
  public:
    MemoryFs() { everyFolderExists = true; }
};

// What SplitCsvLine must give back for one written cell: its text, trimmed.
std::string ReadBack(const std::string& cell) { return kestrel::Trim(cell); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrel;
    const std::string page = "C:\\Cache\\tokyo\\kestrel010504tb.htm";
    const std::string gridPath = "C:\\Temp\\kestrel.csv";
    std::string bytes(reinterpret_cast<const char*>(data), size);

    MemoryFs fs;
    platform::ScopedServices scope({.fs = &fs});
    fs.files[page] = bytes;
    int rows = WriteGridFile(page, gridPath);

    // The same grid, laid out again to compare the file with.
    ListingGrid grid;
    THTMLParser parser;
    parser.Lines = SplitPageLines(bytes);
    parser.Execute();
    for (const THTMLToken& t : parser.Tokens) grid.Handle(t);
    Check(rows == static_cast<int>(std::min<long long>(grid.Rows(), INT32_MAX)));

    if (rows == 0) {
        Check(fs.files.count(page) == 0);
        Check(fs.files.count(gridPath) == 0);
        return 0;
    }
    Check(fs.files.count(page) == 1);
    const std::string& file = fs.files[gridPath];
    std::vector<std::string> fields;
    size_t pos = 0;
    for (long long r = 0; r <= grid.Rows(); ++r) {
        size_t end = file.find("\r\n", pos);
        Check(end != std::string::npos);
        std::string line = file.substr(pos, end - pos);
        pos = end + 2;
        Check(line.find_first_of("\r\n") == std::string::npos);
        SplitCsvLine(line, fields);
        size_t c = 0;
        for (; c < ListingGrid::kColumns && !grid.At(static_cast<long long>(c), r).empty(); ++c) {
            Check(c < fields.size());
            Check(fields[c] == ReadBack(std::string(grid.At(static_cast<long long>(c), r))));
        }
        Check(fields.size() == c + 1 && fields[c].empty());
    }
    Check(pos == file.size());
    return 0;
}
