// The one integer reader, and StrToIntDef's blank rule on top of it.
#include "base/integer_text.h"

#include <gtest/gtest.h>

#include "base/sjis.h"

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

// Each reader's own leniency about blanks; the signs are the same for all (the listing's and the
// programme file's readers are tested beside their sources).
TEST(IntegerText, ReadersKeepTheirBlankRules) {
    struct Case {
        const char* text;
        int strToIntDef;  // bytes up to 0x20 trimmed at both ends, else 99
    };
    const Case cases[] = {
        {" 12 ", 12}, {"  12", 12}, {"\t12", 12}, {"+-5", 99}, {"-5", -5}, {"", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToIntDef(c.text, 99), c.strToIntDef);
    }
}

}  // namespace
}  // namespace kestrel
