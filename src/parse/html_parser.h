// Flat HTML tokenizer for listing pages: tags with their attributes and decoded texts, in
// document order. It pairs nothing and builds no tree.
//
// THTMLScanner is the tokenizer: it walks the page's bytes once and hands out one token at a
// time as views into the page, copying only the rare tag that runs over a line end and the texts
// that need blanks joined or references decoded.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/stop_bytes.h"

namespace kestrel {

// Whether `s` equals `upper`, a text of upper-case ASCII, when a to z in `s` are upper-cased. As
// `upper` holds no lead byte, neither does a text that matches, so this is UpperAscii(s) == upper
// (which leaves second bytes alone).
bool EqualsUpperAscii(std::string_view s, std::string_view upper);

namespace html_detail {

// Where an attribute may end or its quoting changes.
using AttrStops = StopBytes<' ', '"'>;
// In a tag up to the end of its name, and after it (where blanks do not matter): its end, and
// the bytes that are dropped from it.
using TagNameStops = StopBytes<'>', '<', '\r', '\n', ' '>;
using TagStops = StopBytes<'>', '<', '\r', '\n'>;
// In text: the two that end it, and those that may make work for Text().
using TextStops = StopBytes<'<', '>', '&', '\r', '\n', ' '>;

// Each byte with a to z upper-cased.
inline constexpr ByteClasses kUpper = [] {
    ByteClasses t{};
    for (unsigned c = 0; c < 256; ++c) {
        t[c] = static_cast<unsigned char>(c - 'a' < 26u ? c - 'a' + 'A' : c);
    }
    return t;
}();

// The blanks outside double quotes among the sixteen bytes at p, one bit each, from the quotes'
// running parity; `quoted` carries that parity from one block to the next.
[[gnu::always_inline]] inline unsigned BlanksOutsideQuotes16(const char* p, bool& quoted) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    auto inside = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    inside ^= inside << 1;
    inside ^= inside << 2;
    inside ^= inside << 4;
    inside ^= inside << 8;
    if (quoted) inside = ~inside;
    quoted = (inside >> 15) & 1;
    return blanks & ~inside & 0xFFFF;
}

}  // namespace html_detail

// Up to 7 bytes of a name, a to z upper-cased, with its length, as one number: a name compares
// with an ASCII one without case in one comparison (as EqualsUpperAscii). 0 for a longer name,
// which no shorter one packs to.
constexpr uint64_t PackUpperName(std::string_view s) {
    auto byte = [s](size_t i) -> uint64_t {
        return static_cast<uint64_t>(ClassOf(html_detail::kUpper, s[i])) << (8 * i);
    };
    uint64_t v = static_cast<uint64_t>(s.size() + 1) << 56;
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

// PackUpperName of the n bytes at p (n at most 7) where 8 bytes may be read from p: the bytes in
// one load, a to z upper-cased all at once. Bytes 0x80 and up are left as they are, as the table
// leaves them.
inline uint64_t PackUpperName8(const char* p, size_t n) {
    if constexpr (std::endian::native != std::endian::little) {
        return PackUpperName(std::string_view(p, n));
    } else {
        constexpr uint64_t kEach = 0x0101010101010101;
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        w &= (uint64_t{1} << (8 * n)) - 1;
        const uint64_t low7 = w & (0x7F * kEach);
        // Per byte, without a carry into the next: the top bit set from 'a' on, and from past 'z'
        // on.
        const uint64_t fromA = low7 + (0x80 - 'a') * kEach;
        const uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kEach;
        const uint64_t lower = fromA & ~pastZ & ~w & (0x80 * kEach);
        return (w - (lower >> 2)) | (static_cast<uint64_t>(n + 1) << 56);
    }
}

// An attribute's value without one pair of enclosing double quotes.
constexpr std::string_view WithoutEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// When the attribute written `raw` is named `upper` (upper-case ASCII, compared without case):
// true, and value is what follows its first "=", one pair of enclosing double quotes removed.
inline bool ParamNamed(std::string_view raw, std::string_view upper, std::string_view& value) {
    const size_t n = upper.size();
    if (raw.size() < n || (raw.size() > n && raw[n] != '=')) return false;
    const std::string_view name = raw.substr(0, n);
    if (n <= 7 ? PackUpperName(name) != PackUpperName(upper) : !EqualsUpperAscii(name, upper)) {
        return false;
    }
    value = raw.size() == n ? std::string_view() : WithoutEnclosingQuotes(raw.substr(n + 1));
    return true;
}

// A tag: what stood between "<" and ">" with line ends (and any "<") taken out.
struct THTMLTagView {
    std::string_view RawText;
    std::string_view Name;                 // up to the first blank, as written: "td", "/TD", "BR/"
    uint64_t NameKey = PackUpperName({});  // PackUpperName(Name)

    static THTMLTagView Of(std::string_view raw) {
        const std::string_view name = raw.substr(0, raw.find(' '));
        return {raw, name, PackUpperName(name)};
    }
    bool HasParams() const;
    // Calls f(std::string_view) with the text of each attribute in order, as written. Attributes
    // are cut at blanks outside double quotes; single quotes group nothing; runs of blanks give
    // no attribute.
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
    // Where a tag ends ('>' or the page's end), where its name ends (nullptr: with the tag),
    // and whether it holds a '<' or a line end.
    struct TagExtent {
        const char* end;
        const char* nameEnd;
        bool filter;
    };

    // The steps of Next, inline for the same reason it is.
    Token nextTag();
    TagExtent findTagEnd() const;
    void setTagInPage(const TagExtent& tag);
    void setFilteredTag(const char* begin, const char* end);
    bool skipEmptyText();
    const char* findTextEnd();
    Token gtInText(const char* gt);
    bool endText(const char* end);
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
    bool textWork_ = false;   // it holds a reference, a line end or two blanks in a row
    std::string textBuffer_;
};

// Line ends made blanks, runs of blanks made one, then references decoded, in one pass over the
// raw text; the result is appended to out.
void DecodeHTMLText(std::string_view raw, std::string& out);

template <typename F>
void THTMLTagView::ForEachParam(F&& f) const {
    using namespace html_detail;
    const char* p = RawText.data() + Name.size();
    const char* const end = RawText.data() + RawText.size();
    // An attribute ends at a blank after an even number of double quotes since it began; as the
    // one before ended so, that is an even number since the name.
    const char* start = p;
    bool quoted = false;
    const auto blankAt = [&](const char* blank) {
        if (blank > start) f(std::string_view(start, static_cast<size_t>(blank - start)));
        start = blank + 1;
    };
    // Sixteen bytes at a time, the rest byte by byte.
    while (end - p >= 16) {
        for (unsigned at = BlanksOutsideQuotes16(p, quoted); at != 0; at &= at - 1) {
            blankAt(p + __builtin_ctz(at));
        }
        p += 16;
    }
    for (; (p = AttrStops::Find(p, end)) != end; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            blankAt(p);
        }
    }
    if (end > start) f(std::string_view(start, static_cast<size_t>(end - start)));
}

// Inline: it runs once per token, and most tokens are a few bytes long.
[[gnu::always_inline]] inline THTMLScanner::Token THTMLScanner::Next() {
    while (!done_) {
        if (inTag_) return nextTag();
        if (skipEmptyText()) continue;
        const char* const p = findTextEnd();
        if (p < end_ && *p == '>') return gtInText(p);
        if (endText(p)) return Token::Text;
    }
    return Token::End;
}

[[gnu::always_inline]] inline THTMLScanner::Token THTMLScanner::nextTag() {
    const TagExtent tag = findTagEnd();
    if (tag.filter) {
        setFilteredTag(pos_, tag.end);
    } else {
        setTagInPage(tag);
    }
    if (tag.end == end_) {
        // A tag left open at the end counts when it holds anything.
        done_ = true;
        pos_ = end_;
        return tag_.RawText.empty() ? Token::End : Token::Tag;
    }
    pos_ = tag.end + 1;
    inTag_ = false;
    textStart_ = pos_;
    textHasGt_ = false;
    textWork_ = false;
    return Token::Tag;
}

[[gnu::always_inline]] inline THTMLScanner::TagExtent THTMLScanner::findTagEnd() const {
    using namespace html_detail;
    const char* p = pos_;
    const char* nameEnd = nullptr;
    bool filter = false;
    for (;; ++p) {
        p = nameEnd ? TagStops::Find(p, end_) : TagNameStops::Find(p, end_);
        if (p == end_ || *p == '>') break;
        if (*p == ' ') {
            nameEnd = p;
        } else {
            filter = true;  // a '<' or a line end
        }
    }
    return {p, nameEnd, filter};
}

// The common tag: a view into the page.
[[gnu::always_inline]] inline void THTMLScanner::setTagInPage(const TagExtent& tag) {
    tag_.RawText = std::string_view(pos_, static_cast<size_t>(tag.end - pos_));
    const size_t n = static_cast<size_t>((tag.nameEnd ? tag.nameEnd : tag.end) - pos_);
    tag_.Name = std::string_view(pos_, n);
    tag_.NameKey = n > 7              ? 0
                   : end_ - pos_ >= 8 ? PackUpperName8(pos_, n)
                                      : PackUpperName(tag_.Name);
}

// Most texts that a tag begins are empty or a line end alone: no token, and no search.
[[gnu::always_inline]] inline bool THTMLScanner::skipEmptyText() {
    const char* const p = pos_;
    if (p != textStart_ || end_ - p < 3) return false;
    const size_t lineEnd =
        static_cast<size_t>(p[0] == '\n' || p[0] == '\r') + (p[0] == '\r' && p[1] == '\n');
    if (p[lineEnd] != '<') return false;
    pos_ = p + lineEnd + 1;
    inTag_ = true;
    return true;
}

// The '<' or '>' that ends the text from pos_, or the page's end. A reference, a line end or
// two blanks make Text() do work.
[[gnu::always_inline]] inline const char* THTMLScanner::findTextEnd() {
    using namespace html_detail;
    const char* p = pos_;
    for (;; ++p) {
        p = TextStops::Find(p, end_);
        if (p == end_ || *p == '<' || *p == '>') break;
        if (*p != ' ' || (p + 1 < end_ && p[1] == ' ')) textWork_ = true;
    }
    return p;
}

// A '>' in text is an empty tag there; the text goes on around it.
[[gnu::always_inline]] inline THTMLScanner::Token THTMLScanner::gtInText(const char* gt) {
    textHasGt_ = true;
    pos_ = gt + 1;
    tag_ = THTMLTagView{};
    return Token::Tag;
}

// The text ends at `end` (a '<' or the page's end); whether anything of it is left to hand out.
[[gnu::always_inline]] inline bool THTMLScanner::endText(const char* end) {
    textEnd_ = end;
    textAtEnd_ = end == end_;
    if (textAtEnd_) {
        done_ = true;
        pos_ = end_;
    } else {
        pos_ = end + 1;
        inTag_ = true;
    }
    // Line ends before the text's first other byte are not part of it.
    const char* b = textStart_;
    while (b < textEnd_ && (*b == '\r' || *b == '\n' || *b == '>')) ++b;
    textBegin_ = b;
    return b < textEnd_;
}

}  // namespace kestrel
