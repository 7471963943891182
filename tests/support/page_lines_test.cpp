/*
 * Checks SplitPageLines with a table of mixed line ends, empty input and embedded NUL bytes.
 */
#include "support/page_lines.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Cases holding a NUL need the s suffix: built from a plain literal, the string would stop at the
// NUL.
TEST(SplitPageLines, EndsLinesAtCrLfLfOrCrAndTextAtNul) {
    using std::string_literals::operator""s;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"A\r\nB\nC\rD", {"A", "B", "C", "D"}},
        {"A\r\n", {"A"}},
        {"", {}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\0B\r\nC"s, {"A"}},
        {"\0A"s, {}},
        {"番組表\r\n能", {"番組表", "能"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(SplitPageLines(c.bytes), c.lines);
    }
}

}  // namespace
}  // namespace kestrel
