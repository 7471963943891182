#include "parse/listing_number.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The same texts as the other readers built on ParseInt32 (tests/base/integer_text_test.cpp).
TEST(ListingNumber, ReadNumberKeepsItsBlankRule) {
    struct Case {
        const char* text;
        int readNumber;  // leading blanks (0x20) only, else 99
    };
    const Case cases[] = {
        {" 12 ", 99}, {"  12", 12}, {"\t12", 99}, {"+-5", 99}, {"-5", -5}, {"", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumber(c.text, 99), c.readNumber);
    }
}

}  // namespace
}  // namespace kestrel
