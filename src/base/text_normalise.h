// Cleaning and width reduction of Shift_JIS texts taken from listing pages and record fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Full-width symbols (lead byte in the high byte) and their single-byte forms, same order.
inline constexpr size_t kSymbolCount = 39;
extern const std::array<uint16_t, kSymbolCount> FullSymbols;
extern const std::array<unsigned char, kSymbolCount> HalfSymbols;

// Half-width katakana of the JIS X 0208 kana cells 0x21 to 0x76 (hiragana and katakana rows
// alike); mark is 0 or the voiced (0xDE) or semi-voiced (0xDF) mark that follows the kana.
struct KanaEntry {
    unsigned char kana;
    unsigned char mark;
};
inline constexpr unsigned kFirstKanaCell = 0x21;
inline constexpr unsigned kLastKanaCell = 0x76;
extern const std::array<KanaEntry, kLastKanaCell - kFirstKanaCell + 1> KanaTable;

// Shift_JIS code to JIS X 0208 row (high byte) and cell (low byte); defined for any byte pair.
uint16_t SjisToJis(uint16_t code);

// Whether the byte at position (from 1) is the second byte of a double-byte character, judged by
// the run of lead bytes before it. Raises KestrelError "Illegal Index" outside the text.
bool IsTrailByte(std::string_view text, std::ptrdiff_t position);

// Blanks (0x20) and full-width blanks (0x81 0x40) off one end, in place.
void TrimLeadingBlanks(std::string& text);
void TrimTrailingBlanks(std::string& text);

// Control characters, blanks and full-width blanks off both ends.
std::string TrimBlanks(std::string_view text);
// The same, as the part of text that TrimBlanks keeps.
std::string_view TrimBlanksView(std::string_view text);

// Single-byte form: full-width kana to half-width katakana, full-width digits, letters and
// common symbols to ASCII; other double-byte characters are dropped.
std::string ToHalfWidth(std::string_view text);

}  // namespace kestrel
