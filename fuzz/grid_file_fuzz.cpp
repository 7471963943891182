// Any bytes as a cached page: the grid file must be the one the first, plain implementation
// (tests/parse/reference_grid_file.h) writes, byte for byte; from WriteGridFile, and from one
// writer and one kept grid file that serve input after input as the parse stage's do. Read back
// with SplitCsvLine, the file must give every cell as one field in its own column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/csv_line.h"
#include "base/sjis.h"
#include "parse/grid_file.h"
#include "parse/reference_grid_file.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrel;
    const std::string page = "C:\\Cache\\tokyo\\kestrel010504tb.htm";
    const std::string gridPath = "C:\\Temp\\kestrel.csv";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const reference::GridFile want = reference::MakeGridFile(bytes);

    MemoryFs fs;
    platform::ScopedServices scope({.fs = &fs});
    fs.files[page] = bytes;
    Check(WriteGridFile(page, gridPath) == want.rows);
    Check(fs.files.count(page) == (want.rows > 0 ? 1u : 0u));
    Check(fs.files.count(gridPath) == (want.rows > 0 ? 1u : 0u));
    if (want.rows > 0) Check(fs.files[gridPath] == want.text);

    // Kept from input to input: nothing of one page may reach the next.
    static GridFileWriter writer;
    fs.files[page] = bytes;
    fs.files.erase(gridPath);
    const int rows = writer.Lay(page, [&](std::string& data) { return fs.readFile(page, data); });
    Check(rows == want.rows);
    Check(fs.files.count(gridPath) == 0);  // no file: the text stays in memory
    const std::string kept = writer.Text();
    Check(kept == (want.rows > 0 ? want.text : std::string()));
    if (want.rows == 0) return 0;

    reference::Grid grid;
    reference::LayOut(bytes, grid);
    std::vector<std::string> fields;
    size_t pos = 0;
    for (long long r = 0; r <= grid.Rows(); ++r) {
        size_t end = kept.find("\r\n", pos);
        Check(end != std::string::npos);
        std::string line = kept.substr(pos, end - pos);
        pos = end + 2;
        Check(line.find_first_of("\r\n") == std::string::npos);
        SplitCsvLine(line, fields);
        size_t c = 0;
        for (; c < reference::Grid::kColumns && !grid.At(static_cast<long long>(c), r).empty();
             ++c) {
            Check(c < fields.size());
            Check(fields[c] == Trim(grid.At(static_cast<long long>(c), r)));
        }
        Check(fields.size() == c + 1 && fields[c].empty());
    }
    Check(pos == kept.size());
    return 0;
}
