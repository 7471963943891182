// Searches in Shift_JIS text that match whole characters only.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// Byte position of the first occurrence of word that starts on a character (never on the
// second byte of a double-byte character), or npos.
std::string_view::size_type FindWholeChars(std::string_view text, std::string_view word);

inline bool ContainsWholeChars(std::string_view text, std::string_view word) {
    return FindWholeChars(text, word) != std::string_view::npos;
}

}  // namespace kestrel
