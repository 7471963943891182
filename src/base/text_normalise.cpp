/*
 * Trims blanks of both widths from Shift_JIS text and rewrites full-width characters as single
 * bytes. Trimming from the right must know whether the last byte stands alone or ends a pair,
 * which IsTrailByte works out from the lead bytes before it. Width reduction goes from the front:
 * each pair is turned into a JIS row and cell, and the row decides whether the kana table, the
 * symbol tables or the cell itself gives the output.
 */
#include "base/text_normalise.h"

#include "base/error.h"
#include "base/sjis.h"

namespace kestrel {

// Paired with HalfSymbols by index alone, so an entry added, removed or moved here needs the same
// change there. Entry 36, for example, pairs the full-width blank 0x8140 with 0x20.
const std::array<uint16_t, kSymbolCount> FullSymbols = {
    0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8181,
    0x8165, 0x8162, 0x817C, 0x814F, 0x818F, 0x8160, 0x816F, 0x8197, 0x816D, 0x817B,
    0x8196, 0x8170, 0x8147, 0x8146, 0x816E, 0x8183, 0x8184, 0x8148, 0x8151, 0x8141,
    0x8142, 0x815B, 0x8145, 0x8143, 0x8144, 0x815E, 0x8140, 0x8175, 0x8176,
};

const std::array<unsigned char, kSymbolCount> HalfSymbols = {
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x3D, 0x60, 0x7C, 0x2D,
    0x5E, 0x5C, 0x7E, 0x7B, 0x40, 0x5B, 0x2B, 0x2A, 0x7D, 0x3B, 0x3A, 0x5D, 0x3C,
    0x3E, 0x3F, 0x5F, 0xA4, 0xA1, 0xB0, 0xA5, 0x2C, 0x2E, 0x2F, 0x20, 0xA2, 0xA3,
};

namespace {
constexpr unsigned char kVoiced = 0xDE;
constexpr unsigned char kSemiVoiced = 0xDF;
}  // namespace

// Cell by cell from 0x21; the katakana of each cell in the comment.
const std::array<KanaEntry, kLastKanaCell - kFirstKanaCell + 1> KanaTable = {{
    {0xA7, 0},           {0xB1, 0},           {0xA8, 0},
    {0xB2, 0},           {0xA9, 0},  // ァアィイゥ
    {0xB3, 0},           {0xAA, 0},           {0xB4, 0},
    {0xAB, 0},           {0xB5, 0},  // ウェエォオ
    {0xB6, 0},           {0xB6, kVoiced},     {0xB7, 0},
    {0xB7, kVoiced},     {0xB8, 0},  // カガキギク
    {0xB8, kVoiced},     {0xB9, 0},           {0xB9, kVoiced},
    {0xBA, 0},           {0xBA, kVoiced},  // グケゲコゴ
    {0xBB, 0},           {0xBB, kVoiced},     {0xBC, 0},
    {0xBC, kVoiced},     {0xBD, 0},  // サザシジス
    {0xBD, kVoiced},     {0xBE, 0},           {0xBE, kVoiced},
    {0xBF, 0},           {0xBF, kVoiced},  // ズセゼソゾ
    {0xC0, 0},           {0xC0, kVoiced},     {0xC1, 0},
    {0xC1, kVoiced},     {0xAF, 0},  // タダチヂッ
    {0xC2, 0},           {0xC2, kVoiced},     {0xC3, 0},
    {0xC3, kVoiced},     {0xC4, 0},  // ツヅテデト
    {0xC4, kVoiced},     {0xC5, 0},           {0xC6, 0},
    {0xC7, 0},           {0xC8, 0},  // ドナニヌネ
    {0xC9, 0},           {0xCA, 0},           {0xCA, kVoiced},
    {0xCA, kSemiVoiced}, {0xCB, 0},  // ノハバパヒ
    {0xCB, kVoiced},     {0xCB, kSemiVoiced}, {0xCC, 0},
    {0xCC, kVoiced},     {0xCC, kSemiVoiced},  // ビピフブプ
    {0xCD, 0},           {0xCD, kVoiced},     {0xCD, kSemiVoiced},
    {0xCE, 0},           {0xCE, kVoiced},  // ヘベペホボ
    {0xCE, kSemiVoiced}, {0xCF, 0},           {0xD0, 0},
    {0xD1, 0},           {0xD2, 0},  // ポマミムメ
    {0xD3, 0},           {0xAC, 0},           {0xD4, 0},
    {0xAD, 0},           {0xD5, 0},  // モャヤュユ
    {0xAE, 0},           {0xD6, 0},           {0xD7, 0},
    {0xD8, 0},           {0xD9, 0},  // ョヨラリル
    {0xDA, 0},           {0xDB, 0},           {0xDC, 0},
    {0xDC, 0},           {0xB2, 0},  // レロヮワヰ
    {0xB4, 0},           {0xA6, 0},           {0xDD, 0},
    {0xB3, kVoiced},     {0xB6, 0},  // ヱヲンヴヵ
    {0xB9, 0},                       // ヶ
}};

// Each lead byte covers two JIS rows, and second bytes from 0x9F up carry into the second of them.
// For 0x8341 (ア), r is 0x06 and c goes from 0x22 to 0x01; 0x0601 + 0x1FA1 is 0x25A2, and the mask
// leaves row 0x25, cell 0x22. For 0x829F, c stays 0x80 and the sum carries, giving 0x2421.
uint16_t SjisToJis(uint16_t code) {
    unsigned r = (2u * (code >> 8)) & 0xFF;
    unsigned c = ((code & 0xFF) - 0x1Fu) & 0xFF;
    // The extra 1 for second bytes below 0x80 closes the gap at 0x7F, which is no second byte:
    // 0x7E and 0x80 land on neighbouring cells.
    if (c < 0x80) c = (c + 0xDE + (c < 0x61 ? 1 : 0)) & 0xFF;
    return static_cast<uint16_t>(((r * 256 + c + 0x1FA1) & 0xFFFF) & 0x7F7F);
}

bool IsTrailByte(std::string_view text, std::ptrdiff_t position) {
    if (position < 1 || position > static_cast<std::ptrdiff_t>(text.size())) {
        throw KestrelError("Illegal Index");
    }
    size_t leads = 0;
    // A byte outside the lead range cannot open a pair, so a character starts right after it and
    // the count can stop there. From that point lead bytes pair up: in 0x83 0x83 0x41 the last
    // byte has two before it and stands alone, while the second has one and is a trail byte.
    for (size_t i = static_cast<size_t>(position) - 1; i > 0; --i) {
        if (!IsLeadByte(static_cast<unsigned char>(text[i - 1]))) break;
        ++leads;
    }
    return leads % 2 == 1;
}

namespace {
// Both bytes must lie within the text. 0x40 by itself is '@', so the lead byte has to be checked
// too.
bool IsFullWidthBlank(std::string_view s, size_t at) {
    return at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x81 && s[at + 1] == 0x40;
}
}  // namespace

void TrimLeadingBlanks(std::string& text) {
    size_t b = 0;
    while (b < text.size()) {
        if (text[b] == ' ') {
            b += 1;
        } else if (IsFullWidthBlank(text, b)) {
            b += 2;
        } else {
            break;
        }
    }
    text.erase(0, b);  // one erase: no quadratic shifting
}

void TrimTrailingBlanks(std::string& text) {
    while (!text.empty()) {
        size_t n = text.size();
        // Asked again in each round, since every cut brings up a new last byte.
        if (IsTrailByte(text, static_cast<std::ptrdiff_t>(n))) {
            // A trail byte has a byte before it, so n - 2 cannot fall below 0.
            if (!IsFullWidthBlank(text, n - 2)) break;
            text.resize(n - 2);
        } else {
            if (text[n - 1] != ' ') break;
            text.resize(n - 1);
        }
    }
}

namespace {
std::string_view TrimControls(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}
}  // namespace

// The steps of TrimLeadingBlanks and TrimTrailingBlanks on a view: the trail byte test counts
// lead bytes back to the view's start, as it would in the trimmed copy.
std::string_view TrimBlanksView(std::string_view text) {
    // Most texts have nothing to trim: no control or blank at either end, no full-width blank
    // first, and no 0x40 (which may be a full-width blank's second byte) last.
    if (!text.empty()) {
        const auto first = static_cast<unsigned char>(text.front());
        const auto last = static_cast<unsigned char>(text.back());
        if (first > 0x20 && last > 0x20 && last != 0x40 && !IsFullWidthBlank(text, 0)) return text;
    }
    // Blanks go in three passes: control characters and blanks at both ends, then blanks of either
    // width from the left and from the right, then control characters once more.
    std::string_view s = TrimControls(text);
    size_t b = 0;
    while (b < s.size()) {
        if (s[b] == ' ') {
            b += 1;
        } else if (IsFullWidthBlank(s, b)) {
            b += 2;
        } else {
            break;
        }
    }
    // The prefix goes first, so the backward count of lead bytes below never runs into the blanks
    // already taken off. b stops on the start of a character, so no pair is split.
    s.remove_prefix(b);
    while (!s.empty()) {
        const size_t n = s.size();
        // A last byte that is neither a blank nor the 0x40 of a full-width blank ends it
        // whatever the byte before it is.
        if (s[n - 1] != ' ' && s[n - 1] != 0x40) break;
        if (IsTrailByte(s, static_cast<std::ptrdiff_t>(n))) {
            if (!IsFullWidthBlank(s, n - 2)) break;
            s.remove_suffix(2);
        } else {
            if (s[n - 1] != ' ') break;
            s.remove_suffix(1);
        }
    }
    // Removing a full-width blank can bring a control character to the edge: 0x81 0x40 0x09 'A'
    // has become 0x09 'A' by now.
    return TrimControls(s);
}

std::string TrimBlanks(std::string_view text) { return std::string(TrimBlanksView(text)); }

namespace {
// The number of the full-width symbol hi lo, or -1.
int SymbolIndex(unsigned char hi, unsigned char lo) {
    uint16_t code = static_cast<uint16_t>(hi << 8 | lo);
    // A match at 0 is a real symbol, so callers must test for >= 0, not for non-zero.
    for (size_t i = 0; i < kSymbolCount; ++i) {
        if (FullSymbols[i] == code) return static_cast<int>(i);
    }
    return -1;
}
}  // namespace

std::string ToHalfWidth(std::string_view text) {
    std::string out;
    // Enough for the whole result: one byte gives at most one, and a pair at most two, a kana and
    // its mark.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // Single bytes pass through as they are, half-width katakana included.
        if (!IsLeadByte(b)) {
            out.push_back(static_cast<char>(b));
            i += 1;
            continue;
        }
        bool hasSecond = i + 1 < text.size();
        // A lead byte that ends the text is paired with 0x40 to form a code, but is not looked up
        // as a symbol.
        unsigned char second = hasSecond ? static_cast<unsigned char>(text[i + 1]) : 0x40;
        uint16_t jis = SjisToJis(static_cast<uint16_t>(b << 8 | second));
        unsigned row = jis >> 8;
        unsigned cell = jis & 0xFF;
        // Rows 0x24 and 0x25 are hiragana and katakana, which share one table because their cells
        // run in the same order.
        if (row != 0x24 && row != 0x25) {
            int symbol = hasSecond ? SymbolIndex(b, second) : -1;
            if (symbol >= 0) {
                // In row 0x23 the cell is already the ASCII code: 0x8260 (Ａ) becomes 0x2341, and
                // 0x41 is 'A'.
                out.push_back(static_cast<char>(HalfSymbols[static_cast<size_t>(symbol)]));
            } else if (row == 0x23) {
                out.push_back(static_cast<char>(cell));
            }
            // Reached with or without output, so a character from the other rows that is not in
            // the symbol table vanishes with both its bytes.
            i += 2;
        } else if (cell < kFirstKanaCell || cell > kLastKanaCell) {
            out.push_back(static_cast<char>(b));
            i += 1;
        } else {
            // The range test above keeps the index within 0 to 85. ガ (0x834B) has cell 0x2C, so
            // entry 11 gives 0xB6 followed by the mark 0xDE.
            const KanaEntry& k = KanaTable[cell - kFirstKanaCell];
            out.push_back(static_cast<char>(k.kana));
            // A mark of 0 means none; written out, it would put a zero byte into the text.
            if (k.mark != 0) out.push_back(static_cast<char>(k.mark));
            i += 2;
        }
    }
    return out;
}

}  // namespace kestrel
