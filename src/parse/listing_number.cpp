#include "parse/listing_number.h"

#include <charconv>
#include <cstdint>

namespace kestrel {

int ReadNumber(std::string_view text, int def) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const char* b = text.data() + i;
    const char* e = text.data() + text.size();
    if (b != e && *b == '+') {
        ++b;
        if (b != e && *b == '-') return def;
    }
    if (b == e) return def;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || end != e || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

}  // namespace kestrel
