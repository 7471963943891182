// Flat HTML tokenizer for listing pages: tags with their attributes and decoded texts, in
// document order. It pairs nothing and builds no tree.
//
// THTMLScanner is the tokenizer: it walks the page's bytes once and hands out one token at a
// time as views into the page, copying only the rare tag that runs over a line end and the texts
// that need blanks joined or references decoded. THTMLParser keeps the tokens of a whole page as
// objects that own their strings, for callers that want a list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

// Whether `s` equals `upper` (upper-case ASCII) when a to z in `s` are upper-cased.
bool EqualsUpperAscii(std::string_view s, std::string_view upper);

// Up to 7 bytes of a name, a to z upper-cased, with its length, as one number: names compare
// without case in one comparison. 0 for a longer name (no packed name is 0).
constexpr uint64_t PackUpperName(std::string_view s) {
    auto byte = [s](size_t i) -> uint64_t {
        unsigned c = static_cast<unsigned char>(s[i]);
        if (c - 'a' < 26u) c -= 'a' - 'A';
        return static_cast<uint64_t>(c) << (8 * i);
    };
    uint64_t v = static_cast<uint64_t>(s.size()) << 56;
    switch (s.size()) {
        case 7:
            v |= byte(6);
            [[fallthrough]];
        case 6:
            v |= byte(5);
            [[fallthrough]];
        case 5:
            v |= byte(4);
            [[fallthrough]];
        case 4:
            v |= byte(3);
            [[fallthrough]];
        case 3:
            v |= byte(2);
            [[fallthrough]];
        case 2:
            v |= byte(1);
            [[fallthrough]];
        case 1:
            v |= byte(0);
            [[fallthrough]];
        case 0:
            return v;
        default:
            return 0;
    }
}

// One attribute of a tag, as views into the tag's text.
struct THTMLParamView {
    std::string_view Name;     // before the first "=", as written
    std::string_view Value;    // after the first "=", one pair of enclosing double quotes removed
    std::string_view RawText;  // as written

    static THTMLParamView Of(std::string_view raw);
    bool NameIs(std::string_view upper) const { return EqualsUpperAscii(Name, upper); }
};

// A tag: what stood between "<" and ">" with line ends (and any "<") taken out.
struct THTMLTagView {
    std::string_view RawText;
    std::string_view Name;  // up to the first blank, as written: "td", "/TD", "BR/"

    static THTMLTagView Of(std::string_view raw) { return {raw, raw.substr(0, raw.find(' '))}; }
    bool NameIs(std::string_view upper) const { return EqualsUpperAscii(Name, upper); }
    bool HasParams() const;
    // Calls f(const THTMLParamView&) for each attribute in order. Attributes are cut at blanks
    // outside double quotes; single quotes group nothing; runs of blanks give no attribute.
    template <typename F>
    void ForEachParam(F&& f) const;
};

class THTMLScanner {
  public:
    enum class Token { End, Tag, Text };

    // The page's bytes, which must outlive the scanner. Every byte counts, NUL included (the
    // caller cuts the page at a NUL). Lines end at CR LF, a lone LF or a lone CR.
    explicit THTMLScanner(std::string_view page);

    // The next token; End from the end of the page on.
    Token Next();

    // The current tag; valid until the next call of Next.
    const THTMLTagView& Tag() const { return tag_; }
    // The current text with line ends and runs of blanks made one blank and character
    // references decoded; valid until the next call of Next.
    std::string_view Text();
    // The current text as collected: line ends as LF, a line end before any other byte dropped.
    std::string RawText() const;

  private:
    void setTag(const char* begin, const char* end, const char* nameEnd, bool filter);
    template <typename Sink>
    void rawBytes(Sink&& sink) const;

    const char* pos_;
    const char* end_;
    bool inTag_ = false;
    bool done_ = false;
    bool lastLineEnded_;  // the page ends in a line end

    THTMLTagView tag_;
    std::string tagBuffer_;

    // The current text: its bytes in the page, '>' bytes and line ends among them.
    const char* textStart_ = nullptr;  // where the text began collecting
    const char* textBegin_ = nullptr;  // its first byte that is no line end and no '>'
    const char* textEnd_ = nullptr;
    bool textHasGt_ = false;
    bool textAtEnd_ = false;  // flushed by the end of the page
    std::string textBuffer_;
};

// Token objects that own their strings.
class THTMLParam {
  public:
    std::string Name;     // before the first "=", upper-cased
    std::string Value;    // after the first "=", one pair of enclosing double quotes removed
    std::string RawText;  // as written
    void SetRawText(std::string_view text);
};

class THTMLTag {
  public:
    std::string Name;  // up to the first blank, upper-cased: "TD", "/TD", "BR/"
    std::string RawText;
    std::vector<THTMLParam> Params;
    void SetRawText(std::string_view text);
};

class THTMLText {
  public:
    std::string Text;     // line ends and blank runs made one blank, references decoded
    std::string RawText;  // as collected
    void SetRawText(std::string_view text);
};

using THTMLToken = std::variant<THTMLTag, THTMLText>;

class THTMLParser {
  public:
    std::vector<std::string> Lines;  // the source, without line ends; filled by the caller
    std::vector<THTMLToken> Tokens;

    // Appends the tokens of Lines to Tokens (a second call appends a second copy).
    void Execute();
};

// Line ends made blanks, runs of blanks made one, then references decoded, in one pass over the
// raw text; the result is appended to out.
void DecodeHTMLText(std::string_view raw, std::string& out);

namespace html_detail {
// Bytes that matter when a tag is cut into attributes.
enum : unsigned char { kAttrPlain, kAttrBlank, kAttrQuote, kAttrEquals };
extern const std::array<unsigned char, 256> kAttrClasses;
inline unsigned char AttrClass(char c) { return kAttrClasses[static_cast<unsigned char>(c)]; }
}  // namespace html_detail

template <typename F>
void THTMLTagView::ForEachParam(F&& f) const {
    using namespace html_detail;
    const char* p = RawText.data() + Name.size();
    const char* const end = RawText.data() + RawText.size();
    while (p < end) {
        // Blanks inside double quotes belong to the attribute.
        const char* const start = p;
        const char* eq = nullptr;
        bool quoted = false;
        for (; p < end; ++p) {
            const unsigned char k = AttrClass(*p);
            if (k == kAttrPlain) continue;
            if (k == kAttrBlank) {
                if (!quoted) break;
            } else if (k == kAttrQuote) {
                quoted = !quoted;
            } else if (!eq) {
                eq = p;
            }
        }
        if (p > start) {
            THTMLParamView param;
            param.RawText = std::string_view(start, static_cast<size_t>(p - start));
            if (eq) {
                param.Name = std::string_view(start, static_cast<size_t>(eq - start));
                const char* v = eq + 1;
                const char* vEnd = p;
                if (vEnd - v >= 2 && *v == '"' && vEnd[-1] == '"') ++v, --vEnd;
                param.Value = std::string_view(v, static_cast<size_t>(vEnd - v));
            } else {
                param.Name = param.RawText;
            }
            f(static_cast<const THTMLParamView&>(param));
        }
        if (p < end) ++p;  // the blank that ended it
    }
}

}  // namespace kestrel
