#include "base/sjis_search.h"

#include "base/sjis.h"

namespace kestrel {

std::string_view::size_type FindWholeChars(std::string_view text, std::string_view word) {
    size_t boundary = 0;  // always the start of a character
    while (true) {
        size_t hit = text.find(word, boundary);
        if (hit == std::string_view::npos) return hit;
        while (boundary < hit)
            boundary += IsLeadByte(static_cast<unsigned char>(text[boundary])) ? 2 : 1;
        if (boundary == hit) return hit;
        // The hit began on a second byte; search on from the character after it.
    }
}

}  // namespace kestrel
