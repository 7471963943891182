#include "table/programme_format.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The same texts as the other readers built on ParseInt32 (tests/base/integer_text_test.cpp).
TEST(ProgrammeFormat, ParseIntegerKeepsItsBlankRule) {
    struct Case {
        const char* text;
        bool parses;  // ParseInteger: trimmed at both ends
    };
    const Case cases[] = {
        {" 12 ", true}, {"  12", true}, {"\t12", true}, {"+-5", false}, {"-5", true}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        EXPECT_EQ(ParseInteger(c.text, v), c.parses);
    }
}

}  // namespace
}  // namespace kestrel
