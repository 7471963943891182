#include "base/csv_line.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitCsvLine, SplitsFieldsAsTheGridAndProgrammeFilesNeed) {
    struct Case {
        const char* line;
        Fields fields;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,b,", {"a", "b", ""}},         // a trailing comma gives a last, empty field
        {" a , b ,", {"a", "b", ""}},     // fields before a comma are trimmed
        {"a, b ", {"a", " b "}},          // the unquoted last field is not
        {"\"x,y\",z", {"x,y", "z"}},      // a quoted field may hold commas
        {"\" q \",\" r \"", {"q", "r"}},  // quoted fields are trimmed inside
        {"\"7:00\",\"ニュース,天気\",", {"7:00", "ニュース,天気", ""}},
        {"\"unclosed,b", {"", "unclosed", "b"}},  // no closing quote: empty field, quote dropped
        {"\"", {"\""}},
        {"\"\"", {""}},
        {"", {""}},
        {",", {"", ""}},
        {"表,ソ,能", {"表", "ソ", "能"}},  // second bytes 0x5C are ordinary bytes here
        {"\"報道,\"\"特集\"\"\",x,", {"報道,\"特集\"", "x", ""}},  // a doubled quote is one
        {"\"\"\"\",", {"\"", ""}},
        {"\"a\"\"b\"", {"a\"b"}},  // also in the last field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fields out{"stale"};
        SplitCsvLine(c.line, out);
        EXPECT_EQ(out, c.fields);
    }
    // One list line after line, as the grid's reader keeps it: nothing of a longer line before
    // stays behind.
    Fields reused;
    for (const Case& c : {cases[std::size(cases) - 1], cases[0], cases[1], cases[0]}) {
        SplitCsvLine(c.line, reused);
        EXPECT_EQ(reused, c.fields) << c.line;
    }
}

}  // namespace
}  // namespace kestrel
