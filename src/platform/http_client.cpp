/*
 * Turns two response header values into seconds, with -1 for a value that cannot be read; both
 * strip blanks and line ends first.
 */
#include "platform/http_client.h"

#include "base/http_date.h"

namespace kestrel::platform {

long long RetryAfterSeconds(std::string_view value) {
    constexpr long long kMost = 1LL << 40;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    if (value.empty()) return -1;
    long long seconds = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return -1;
        // Once the cap is reached the number stops growing, so it stays below 10 * 2^40 and cannot
        // overflow. The loop still checks the remaining characters, so a long number ending in a
        // letter gives -1, not the cap.
        if (seconds < kMost) seconds = seconds * 10 + (c - '0');
    }
    return seconds < kMost ? seconds : kMost;
}

int64_t LastModifiedSeconds(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    int64_t seconds = -1;
    return ParseHttpDate(value, seconds) ? seconds : -1;
}

}  // namespace kestrel::platform
