// What the HTTP clients share: reading a Retry-After header.
#include "platform/http_client.h"

#include <gtest/gtest.h>

namespace kestrel::platform {
namespace {

TEST(RetryAfterSeconds, ReadsWholeSecondsOnly) {
    struct Case {
        const char* value;
        long long seconds;
    };
    const Case cases[] = {
        {"120", 120},
        {"0", 0},
        {" 30\r\n", 30},
        {"\t7 ", 7},
        {"", -1},
        {"  ", -1},
        {"-5", -1},
        {"1.5", -1},
        {"30s", -1},
        {"Wed, 21 Oct 2015 07:28:00 GMT", -1},  // the date form is not honoured
        {"99999999999999999999999", 1LL << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RetryAfterSeconds(c.value), c.seconds);
    }
}

}  // namespace
}  // namespace kestrel::platform
