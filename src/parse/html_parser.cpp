// Conventions of this tokenizer:
// - Input is bytes. Every byte with a meaning here ('<', '>', '"', ' ', '=', '&', '#', ';', LF)
//   lies below 0x40, so no Shift_JIS second byte is ever taken for one of them.
// - Byte classes are written out; nothing depends on the C locale.
// - Bad input never stops the tokenizer: every byte string gives some list of tokens.
// - Work is linear in the input: spans are appended whole, no buffer is rescanned.
#include "parse/html_parser.h"

#include "base/sjis.h"
#include "parse/html_entities.h"

namespace kestrel {

void THTMLParam::SetRawText(std::string_view text) {
    RawText.assign(text);
    Value.clear();
    std::string_view name = text;
    if (size_t eq = text.find('='); eq != std::string_view::npos) {
        std::string_view value = text.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        Value.assign(value);
        name = text.substr(0, eq);
    }
    Name = UpperAscii(name);
}

void THTMLTag::SetRawText(std::string_view text) {
    RawText.assign(text);
    Params.clear();
    size_t blank = text.find(' ');
    Name = UpperAscii(text.substr(0, blank));
    if (blank == std::string_view::npos) return;
    size_t pos = blank;
    while (pos < text.size()) {
        // Blanks inside double quotes belong to the attribute; single quotes group nothing.
        size_t start = pos;
        bool quoted = false;
        while (pos < text.size() && (quoted || text[pos] != ' ')) {
            if (text[pos] == '"') quoted = !quoted;
            ++pos;
        }
        std::string_view attribute = text.substr(start, pos - start);
        if (pos < text.size()) ++pos;  // the blank that ended it
        if (!attribute.empty()) {
            Params.emplace_back();
            Params.back().SetRawText(attribute);
        }
    }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of a closed numeric candidate "&#...;" (or ending in a blank), or -1 when it does
// not decode: no digits, more than 3 digit bytes, not a number, or outside 0 to 255.
int NumericCode(std::string_view candidate) {
    std::string_view digits = candidate.substr(2, candidate.size() - 3);
    if (digits.empty() || digits.size() > 3) return -1;
    int value = 0;
    if (digits[0] == 'x' || digits[0] == 'X') {
        digits.remove_prefix(1);
        if (digits.empty()) return -1;
        for (char c : digits) {
            int v = HexValue(c);
            if (v < 0) return -1;
            value = value * 16 + v;
        }
    } else {
        for (char c : digits) {
            if (!IsDigit(c)) return -1;
            value = value * 10 + (c - '0');
        }
    }
    return value <= 255 ? value : -1;
}

constexpr size_t kLongestEntity = 8;  // "&frac14;", "&middot;", ...

// The code of a named reference, decoded through its numeric form, or -1.
int NamedCode(std::string_view candidate) {
    if (candidate.size() > kLongestEntity) return -1;
    for (const NamedEntity& e : NamedEntities) {
        if (e.named == candidate) return NumericCode(e.numeric);
    }
    return -1;
}

// LF to blank, then every run of blanks to one blank.
std::string JoinBlanks(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

// One scan; a decoded reference becomes one byte that is not scanned again.
std::string DecodeReferences(std::string_view s) {
    constexpr size_t kNone = std::string::npos;
    std::string out;
    out.reserve(s.size());
    size_t candidate = kNone;  // where its "&" stands in out
    for (char c : s) {
        if (c == '&') candidate = out.size();
        out.push_back(c);
        if (candidate == kNone || (c != ';' && c != ' ')) continue;
        std::string_view ref(out.data() + candidate, out.size() - candidate);
        int code = (ref.size() > 2 && ref[1] == '#') ? NumericCode(ref) : NamedCode(ref);
        if (code >= 0) {
            out.resize(candidate);
            out.push_back(static_cast<char>(CodeChars[static_cast<size_t>(code)]));
        }
        candidate = kNone;
    }
    return out;
}

}  // namespace

void THTMLText::SetRawText(std::string_view text) {
    RawText.assign(text);
    Text = DecodeReferences(JoinBlanks(text));
}

void THTMLParser::flushText() {
    if (inTag_ || text_.empty()) return;
    std::get<THTMLText>(Tokens.emplace_back(std::in_place_type<THTMLText>)).SetRawText(text_);
    text_.clear();
}

void THTMLParser::flushTag() {
    inTag_ = false;
    std::get<THTMLTag>(Tokens.emplace_back(std::in_place_type<THTMLTag>)).SetRawText(tag_);
    tag_.clear();
}

namespace {
size_t FindAngle(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<' || s[i] == '>') return i;
    }
    return std::string_view::npos;
}
}  // namespace

void THTMLParser::Execute() {
    text_.clear();
    tag_.clear();
    inTag_ = false;
    for (const std::string& line : Lines) {
        std::string_view rest = line;
        while (!rest.empty()) {
            size_t special = FindAngle(rest);
            (inTag_ ? tag_ : text_).append(rest.substr(0, special));
            if (special == std::string_view::npos) break;
            if (rest[special] == '<') {
                flushText();
                inTag_ = true;
            } else {
                flushTag();
            }
            rest.remove_prefix(special + 1);
        }
        if (!inTag_ && !text_.empty()) text_.push_back('\n');
    }
    if (inTag_ && !tag_.empty()) flushTag();
    if (!inTag_ && !text_.empty()) flushText();
}

}  // namespace kestrel
