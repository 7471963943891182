// Conventions of this tokenizer:
// - Input is bytes. Every byte with a meaning here ('<', '>', '"', ' ', '=', '&', '#', ';', CR,
//   LF) lies below 0x40, so no Shift_JIS second byte is ever taken for one of them.
// - Byte classes are written out; nothing depends on the C locale.
// - Bad input never stops the tokenizer: every byte string gives some list of tokens.
// - Work is linear in the input: one pass over the page's bytes, with a table of the bytes that
//   matter in a tag and in text (most tags are a few bytes long: a search call per token, or a
//   word-at-a-time search, costs more than this loop). Tokens are views into the page; only a
//   tag holding a line end or a '<', and a text that needs work, is copied.
// - Line ends: inside a tag they vanish, so a tag over two lines is joined with nothing between;
//   in text each becomes one LF, except before the text's first other byte.
#include "parse/html_parser.h"

#include <array>
#include <cstring>

#include "parse/html_entities.h"

namespace kestrel {

bool EqualsUpperAscii(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Any byte but a blank after the first blank makes an attribute.
bool THTMLTagView::HasParams() const {
    for (size_t i = Name.size(); i < RawText.size(); ++i) {
        if (RawText[i] != ' ') return true;
    }
    return false;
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

// Takes the raw text byte by byte: LF to blank, a blank after a blank dropped, then references
// decoded as they close. A decoded reference becomes one byte that is not scanned again, and
// blanks it makes are not joined (joining looks at the bytes before decoding).
class TextDecoder {
  public:
    explicit TextDecoder(std::string& out) : out_(out) {}

    void push(char c) {
        if (c == '\n') c = ' ';
        if (c == ' ' && lastJoined_ == ' ') return;
        lastJoined_ = c;
        if (c == '&') candidate_ = out_.size();
        out_.push_back(c);
        if (candidate_ == kNone || (c != ';' && c != ' ')) return;
        const std::string_view ref(out_.data() + candidate_, out_.size() - candidate_);
        const int code = (ref.size() > 2 && ref[1] == '#') ? NumericCode(ref) : NamedCode(ref);
        if (code >= 0) {
            out_.resize(candidate_);
            out_.push_back(static_cast<char>(CodeChars[static_cast<size_t>(code)]));
        }
        candidate_ = kNone;
    }

  private:
    static constexpr size_t kNone = std::string::npos;
    std::string& out_;
    size_t candidate_ = kNone;  // where its "&" stands in out_
    char lastJoined_ = 0;
};

}  // namespace

void DecodeHTMLText(std::string_view raw, std::string& out) {
    TextDecoder decoder(out);
    for (char c : raw) decoder.push(c);
}

THTMLScanner::THTMLScanner(std::string_view page)
    : pos_(page.data()),
      end_(page.data() + page.size()),
      lastLineEnded_(!page.empty() && (page.back() == '\r' || page.back() == '\n')),
      textStart_(pos_) {}

// The rare tag that holds a '<' or a line end: copied without them.
void THTMLScanner::setFilteredTag(const char* begin, const char* end) {
    tagBuffer_.clear();
    for (const char* p = begin; p < end; ++p) {
        if (*p != '<' && *p != '\r' && *p != '\n') tagBuffer_.push_back(*p);
    }
    tag_ = THTMLTagView::Of(tagBuffer_);
}

// The text's bytes as collected, each line end one LF, into sink.
template <typename Sink>
void THTMLScanner::rawBytes(Sink&& sink) const {
    for (const char* p = textBegin_; p < textEnd_; ++p) {
        const char c = *p;
        if (c == '>') continue;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && p + 1 < textEnd_ && p[1] == '\n') ++p;
            sink('\n');
            continue;
        }
        sink(c);
    }
    // The page's last line ends with the page.
    if (textAtEnd_ && !lastLineEnded_) sink('\n');
}

std::string_view THTMLScanner::Text() {
    const char* b = textBegin_;
    const char* e = textEnd_;
    if (!textHasGt_ && !textAtEnd_ && !textWork_) {
        return std::string_view(b, static_cast<size_t>(e - b));
    }
    textBuffer_.clear();
    TextDecoder decoder(textBuffer_);
    rawBytes([&decoder](char c) { decoder.push(c); });
    return textBuffer_;
}

std::string THTMLScanner::RawText() const {
    std::string raw;
    rawBytes([&raw](char c) { raw.push_back(c); });
    return raw;
}

}  // namespace kestrel
