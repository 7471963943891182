#include "base/integer_text.h"

#include <charconv>

namespace kestrel {

std::optional<int32_t> ParseInt32(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes a '-' but no '+'; a second sign is no number.
    if (b != e && *b == '+') {
        ++b;
        if (b != e && *b == '-') return std::nullopt;
    }
    if (b == e) return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(b, e, value);
    if (ec != std::errc() || end != e) return std::nullopt;
    return value;
}

}  // namespace kestrel
