/*
 * Leading blanks are skipped here, and ParseInt32 judges the rest, its failure turning into def.
 */
#include "parse/listing_number.h"

#include "base/integer_text.h"

namespace kestrel {

int ReadNumber(std::string_view text, int def) {
    const size_t digits = text.find_first_not_of(' ');
    if (digits == std::string_view::npos) return def;
    return ParseInt32(text.substr(digits)).value_or(def);
}

}  // namespace kestrel
