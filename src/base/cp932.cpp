/*
 * Turns code page 932 bytes into Unicode one character at a time and writes them as UTF-8.
 * DecodeCp932 chooses between ASCII, the other single bytes and the double-byte table, and reports
 * the bytes it took; Cp932ToUtf8 advances by that length.
 */
#include "base/cp932.h"

#include "base/sjis.h"

namespace kestrel {

namespace {

// Joins the two lead ranges into consecutive table rows: 0x9F gives 30, 0xE0 gives 31. Callers
// must pass a lead byte, as 0xA0 would give a negative row.
int LeadIndex(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

// The single bytes above ASCII that are no lead byte.
char32_t SingleByte(unsigned char c) {
    if (c >= 0xA1 && c <= 0xDF) return 0xFF61 + (c - 0xA1);  // half-width katakana
    switch (c) {
        case 0xA0:
            return 0xF8F0;
        case 0xFD:
            return 0xF8F1;
        case 0xFE:
            return 0xF8F2;
        case 0xFF:
            return 0xF8F3;
        default:
            return c;  // 0x80
    }
}

}  // namespace

Cp932Char DecodeCp932(std::string_view text, size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) return {c, 1};
    if (!IsLeadByte(c)) return {SingleByte(c), 1};
    if (pos + 1 >= text.size()) return {kCp932DefaultChar, 1};
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    // The zero is not consumed with the lead byte; it is decoded next as its own character.
    if (trail == 0) return {kCp932DefaultChar, 1};
    char32_t code = 0;
    // The range test guards the column index. A trail outside it leaves code at 0, yet both bytes
    // are taken: 0x81 0x20 becomes a single ・.
    if (trail >= 0x40 && trail <= 0xFC) code = kCp932DoubleByte[LeadIndex(c)][trail - 0x40];
    return {code != 0 ? code : kCp932DefaultChar, 2};
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length 1 alone does not prove a cut, since a lead byte before a zero has it too; hence the test
// for the last position.
bool IsCutOffLead(std::string_view text, size_t pos, const Cp932Char& ch) {
    return ch.length == 1 && pos + 1 == text.size() &&
           IsLeadByte(static_cast<unsigned char>(text[pos]));
}

std::string Cp932ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size();) {
        const Cp932Char ch = DecodeCp932(text, i);
        if (IsCutOffLead(text, i, ch)) break;
        AppendUtf8(out, ch.code);
        i += ch.length;
    }
    return out;
}

}  // namespace kestrel
