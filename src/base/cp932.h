// Code page 932 text to Unicode, by Windows' own table (tools/cp932-table): ～ is U+FF5E, － is
// U+FF0D, ∥ is U+2225, ￢ is U+FFE2, the NEC and IBM rows and the user-defined rows included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr int kCp932LeadCount = 60;    // 0x81 to 0x9F, 0xE0 to 0xFC
inline constexpr int kCp932TrailCount = 189;  // 0x40 to 0xFC
// 0 where the code page has no character.
extern const uint16_t kCp932DoubleByte[kCp932LeadCount][kCp932TrailCount];

// What Windows gives for bytes its table does not map: ・.
inline constexpr char32_t kCp932DefaultChar = 0x30FB;

struct Cp932Char {
    char32_t code = 0;
    size_t length = 1;  // bytes taken
};

// The character at text[pos] (pos < size), as Windows decodes it: a lead byte takes the byte
// after it, whatever that is but 0, and a pair the table lacks is the default character.
Cp932Char DecodeCp932(std::string_view text, size_t pos);

// Whether ch, decoded at text[pos], is a lead byte alone at the text's end: half a character
// that a field's size cut off, not a character of its own.
bool IsCutOffLead(std::string_view text, size_t pos, const Cp932Char& ch);

void AppendUtf8(std::string& out, char32_t code);

// The whole text in UTF-8, a lead byte cut off at its end left out.
std::string Cp932ToUtf8(std::string_view text);

}  // namespace kestrel
