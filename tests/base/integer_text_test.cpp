// The one integer reader and the blank rules of the readers built on it.
#include "base/integer_text.h"

#include <gtest/gtest.h>

#include "base/sjis.h"
#include "parse/listing_number.h"
#include "table/programme_format.h"

namespace kestrel {
namespace {

TEST(IntegerText, OneSignThenDigitsWithin32Bits) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"+7", 7},
        {"-5", -5},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"+-5", {}},
        {"-+5", {}},
        {"--5", {}},
        {"+", {}},
        {"", {}},
        {"5 ", {}},
        {" 5", {}},
        {"3x", {}},
        {"１", {}},  // full-width digits are no digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt32(c.text), c.value);
    }
}

// Each reader's own leniency about blanks; the signs are the same for all.
TEST(IntegerText, ReadersKeepTheirBlankRules) {
    struct Case {
        const char* text;
        int strToIntDef;  // bytes up to 0x20 trimmed at both ends, else 99
        int readNumber;   // leading blanks (0x20) only, else 99
        bool parses;      // ParseInteger: trimmed at both ends
    };
    const Case cases[] = {
        {" 12 ", 12, 99, true}, {"  12", 12, 12, true}, {"\t12", 12, 99, true},
        {"+-5", 99, 99, false}, {"-5", -5, -5, true},   {"", 99, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToIntDef(c.text, 99), c.strToIntDef);
        EXPECT_EQ(ReadNumber(c.text, 99), c.readNumber);
        int32_t v = 0;
        EXPECT_EQ(ParseInteger(c.text, v), c.parses);
    }
}

}  // namespace
}  // namespace kestrel
