// The tokenizer and grid of the listing pages as they were written first: every page split into
// line strings, every token a set of copied strings, one grid of strings per page. Slow and
// simple, it is kept as the yardstick the product's grid files must match byte for byte (the
// demo pages' test and the fuzz targets compare with it). Do not speed it up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/sjis.h"
#include "base/sjis_search.h"
#include "parse/html_entities.h"
#include "parse/listing_number.h"

namespace kestrel::reference {

// Lines end at CR LF, a lone LF or a lone CR; a NUL byte ends the text.
inline std::vector<std::string> SplitLines(std::string_view bytes) {
    // Cutting at the NUL first keeps the bytes after it out of the loop; with no NUL, find gives
    // npos and the whole text stays.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Whichever of CR and LF comes first closes the line. Empty lines are kept, but a line end
        // closing the text adds no further line: "a\n\nb\n" gives "a", "" and "b".
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(pos));
            break;
        }
        lines.emplace_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        // CR LF counts as one end; without this step its LF would add an empty line.
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return lines;
}

// Name is in upper case, so the grid can compare it directly. Value has lost its outer quotes and
// is empty when there is no "=".
struct Param {
    std::string Name, Value, RawText;
};

struct Tag {
    std::string Name, RawText;
    std::vector<Param> Params;
};

struct Text {
    std::string Text, RawText;
};

using Token = std::variant<Tag, Text>;

inline Param MakeParam(std::string_view text) {
    Param p;
    p.RawText.assign(text);
    std::string_view name = text;
    // The first "=" divides name from value and later ones stay in the value: HREF="a?b=c" gives
    // HREF and a?b=c.
    if (size_t eq = text.find('='); eq != std::string_view::npos) {
        std::string_view value = text.substr(eq + 1);
        // Quotes go only as a pair. The size check keeps a value that is one lone quote from
        // counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        p.Value.assign(value);
        name = text.substr(0, eq);
    }
    p.Name = UpperAscii(name);
    return p;
}

inline Tag MakeTag(std::string_view text) {
    Tag t;
    t.RawText.assign(text);
    size_t blank = text.find(' ');
    t.Name = UpperAscii(text.substr(0, blank));
    if (blank == std::string_view::npos) return t;
    // Starting on the blank itself makes the first attribute empty; it is dropped below, as are
    // those between repeated blanks.
    size_t pos = blank;
    while (pos < text.size()) {
        size_t start = pos;
        bool quoted = false;
        // A blank inside quotes does not end the attribute, so ALT="a b" stays whole. A quote left
        // open carries the attribute to the end of the tag.
        while (pos < text.size() && (quoted || text[pos] != ' ')) {
            if (text[pos] == '"') quoted = !quoted;
            ++pos;
        }
        std::string_view attribute = text.substr(start, pos - start);
        if (pos < text.size()) ++pos;
        if (!attribute.empty()) t.Params.push_back(MakeParam(attribute));
    }
    return t;
}

inline int NumericCode(std::string_view candidate) {
    // Drops "&#" in front and the one closing character, so the candidate must be at least 3 long:
    // "&#65;" leaves "65" and "&#;" leaves nothing.
    std::string_view digits = candidate.substr(2, candidate.size() - 3);
    // The limit of three counts the "x" too: "&#x41;" passes as "x41" and gives 65, while
    // "&#0065;" is refused. It also keeps the value small, at most 999 before the check at the
    // end.
    if (digits.empty() || digits.size() > 3) return -1;
    int value = 0;
    if (digits[0] == 'x' || digits[0] == 'X') {
        digits.remove_prefix(1);
        if (digits.empty()) return -1;
        for (char c : digits) {
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (v < 0) return -1;
            value = value * 16 + v;
        }
    } else {
        for (char c : digits) {
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
    }
    // Callers index a table with the result, so a code past 255 is reported as no code.
    return value <= 255 ? value : -1;
}

// Compares the whole candidate, "&" and closing character included, and reads the code from the
// numeric form of the first entry that matches.
inline int NamedCode(std::string_view candidate) {
    for (const NamedEntity& e : NamedEntities) {
        if (e.named == candidate) return NumericCode(e.numeric);
    }
    return -1;
}

inline std::string Decode(std::string_view raw) {
    std::string joined;
    // Blanks are joined before any reference is decoded, so a blank that comes out of a reference
    // is not merged with its neighbours. Line feeds become blanks first and so join the same runs.
    for (char c : raw) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !joined.empty() && joined.back() == ' ') continue;
        joined.push_back(c);
    }
    std::string out;
    size_t candidate = std::string::npos;
    for (char c : joined) {
        // A later "&" moves the start, so in "&x&#65;" only "&#65;" is tried. The scan reads
        // joined, not out, so a decoded byte cannot begin another reference.
        if (c == '&') candidate = out.size();
        out.push_back(c);
        // A blank closes a reference as well as ";" does, and is replaced along with it: "&#65 B"
        // becomes the byte for 65 followed directly by "B".
        if (candidate == std::string::npos || (c != ';' && c != ' ')) continue;
        std::string_view ref(out.data() + candidate, out.size() - candidate);
        int code = (ref.size() > 2 && ref[1] == '#') ? NumericCode(ref) : NamedCode(ref);
        if (code >= 0) {
            out.resize(candidate);
            out.push_back(static_cast<char>(CodeChars[static_cast<size_t>(code)]));
        }
        // A reference that gave no code stays in the text as written, and the search waits for the
        // next "&".
        candidate = std::string::npos;
    }
    return out;
}

inline std::vector<Token> Tokenize(std::string_view bytes) {
    std::vector<Token> tokens;
    // Both buffers and inTag outlive a line, so a tag or a text may run over several lines. Bytes
    // can be compared singly because the second byte of a Shift-JIS character is 0x40 or more,
    // above "<" and ">".
    std::string text, tag;
    bool inTag = false;
    auto flushText = [&] {
        // Inside a tag this does nothing, so a second "<" before the ">" is dropped and the tag
        // goes on: "<a<b>" is the tag "ab".
        if (inTag || text.empty()) return;
        tokens.push_back(Text{Decode(text), text});
        text.clear();
    };
    auto flushTag = [&] {
        inTag = false;
        tokens.push_back(MakeTag(tag));
        tag.clear();
    };
    for (const std::string& line : SplitLines(bytes)) {
        for (char c : line) {
            if (c == '<') {
                flushText();
                inTag = true;
            } else if (c == '>') {
                flushTag();
            } else {
                (inTag ? tag : text).push_back(c);
            }
        }
        // A line end inside text is kept for Decode to turn into a blank. Inside a tag it adds
        // nothing, so the parts of a tag broken over two lines are joined without a blank.
        if (!inTag && !text.empty()) text.push_back('\n');
    }
    // At the end of the bytes an unclosed tag still counts if it has any content.
    if (inTag && !tag.empty()) flushTag();
    if (!inTag && !text.empty()) flushText();
    return tokens;
}

// A lead byte value can also be a trail byte, so looking one byte back is not enough. The run of
// such bytes before the position decides: an odd run leaves its last one waiting for this byte, an
// even run is made of whole pairs.
inline bool TrailByteAt(std::string_view text, size_t position) {  // position from 1
    size_t leads = 0;
    for (size_t i = position - 1; i > 0; --i) {
        if (!IsLeadByte(static_cast<unsigned char>(text[i - 1]))) break;
        ++leads;
    }
    return leads % 2 == 1;
}

inline std::string TrimBlanks(std::string_view text) {
    if (text.empty()) return {};
    std::string s = Trim(text);
    auto fullBlank = [&](size_t at) {
        return at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x81 && s[at + 1] == 0x40;
    };
    size_t b = 0;
    // Going forward from the start stays on character boundaries, so a plain comparison with 0x81
    // 0x40, the full-width blank, is enough here.
    while (b < s.size()) {
        if (s[b] == ' ') {
            b += 1;
        } else if (fullBlank(b)) {
            b += 2;
        } else {
            break;
        }
    }
    s.erase(0, b);
    while (!s.empty()) {
        size_t n = s.size();
        // From the end the boundary must be worked out. In 0x83 0x81 0x40 the last two bytes look
        // like a full-width blank, but two lead bytes precede the 0x40, so it is a character of
        // its own and stays.
        if (TrailByteAt(s, n)) {
            if (!fullBlank(n - 2)) break;
            s.resize(n - 2);
        } else {
            if (s[n - 1] != ' ') break;
            s.resize(n - 1);
        }
    }
    return Trim(s);
}

// The grid of one page, laid out token by token.
class Grid {
  public:
    static constexpr int kColumns = 64;
    static constexpr int kRows = 64;

    Grid() : cells_(static_cast<size_t>(kColumns) * kRows) {}

    long long Rows() const { return row_; }
    std::string_view At(long long column, long long row) const {
        if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
        // Cells lie column after column: column 2, row 3 is at 2 * 64 + 3 = 131. Outside the grid
        // the answer is an empty view, the same as for a cell not yet filled.
        return cells_[static_cast<size_t>(column * kRows + row)];
    }

    void Handle(const Token& token) {
        if (const auto* tag = std::get_if<Tag>(&token)) {
            handleTag(*tag);
            return;
        }
        if (!inCell_) return;
        // Each piece is trimmed by itself and appended without a blank, so text on both sides of a
        // tag runs together.
        std::string t = TrimBlanks(std::get<Text>(token).Text);
        if (t.empty()) return;
        (inBold_ ? bold_ : plain_) += t;
    }

  private:
    // Bounds column_ however many spans are added, so the sums cannot overflow.
    static constexpr long long kColumnLimit = 1LL << 40;

    std::string* cell(long long column, long long row) {
        if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
        return &cells_[static_cast<size_t>(column * kRows + row)];
    }
    // A cell is taken once it holds anything, even one blank. The result may be kColumns when the
    // row is full; a negative column is returned unchanged.
    long long firstFree(long long from) const {
        if (from < 0 || row_ >= kRows) return from;
        while (from < kColumns && !At(from, row_).empty()) ++from;
        return from;
    }

    void handleTag(const Tag& tag) {
        const std::string& name = tag.Name;
        if (name == "TABLE") {
            inTable_ = true;
            inRow_ = inCell_ = inBold_ = false;
        } else if (name == "/TABLE") {
            inTable_ = false;
            inBold_ = false;
        } else if (name == "TR") {
            if (!inTable_) return;
            // Cells reached by a ROWSPAN from an earlier row are already filled, so the new row
            // starts after them.
            column_ = firstFree(0);
            inRow_ = true;
        } else if (name == "/TR") {
            if (!inRow_) return;
            inRow_ = false;
            inBold_ = false;
            column_ = 0;
            // Goes on counting past kRows; such rows are counted but not stored. Neither TABLE nor
            // /TABLE resets it, so the tables of a page stand below one another.
            ++row_;
        } else if (name == "TD" || name == "TH") {
            if (!inRow_) return;
            inCell_ = true;
            inBold_ = false;
            // Only a tag without attributes resets both spans. With attributes, a span that is not
            // named keeps the value of the cell before.
            if (tag.Params.empty()) {
                rowSpan_ = colSpan_ = 1;
            } else {
                for (const Param& p : tag.Params) {
                    if (p.Name == "ROWSPAN") rowSpan_ = ReadNumber(p.Value, 1);
                    if (p.Name == "COLSPAN") colSpan_ = ReadNumber(p.Value, 1);
                }
            }
        } else if (name == "/TD" || name == "/TH") {
            writeCell();
        } else if (name == "B" || name == "/B") {
            if (inCell_) inBold_ = name == "B";
        } else if (name == "A") {
            if (!inCell_) return;
            for (const Param& p : tag.Params) {
                if (p.Name != "HREF") continue;
                size_t http = FindWholeChars(p.Value, "http://");
                // With a match the link runs from there and leaves out the value's last byte: in a
                // value of 11 bytes matched at 2, it is the 8 bytes from 2 to 9.
                link_ = http == std::string::npos ? p.Value
                                                  : p.Value.substr(http, p.Value.size() - 1 - http);
            }
        } else if (name == "IMG") {
            if (!inCell_) return;
            for (const Param& p : tag.Params) {
                if (p.Name == "SRC") takeImage(p.Value);
            }
        }
    }

    void takeImage(std::string_view src) {
        struct Marker {
            const char* src;
            const char* marker;
            bool once;
        };
        // The slash in front ties each entry to a whole file name, so "/n.gif" is not found in
        // "/shin.gif".
        static const Marker markers[] = {
            {"/moji.gif", "【文字】", true},  {"/shu.gif", "【終】", true},
            {"/sai.gif", "【再】", true},     {"/shin.gif", "【新】", true},
            {"/shuwa.gif", "【手話】", true}, {"/2.gif", "【二】", true},
            {"/w.gif", "【天気】", false},    {"/n.gif", "【ニュース】", false},
        };
        for (const Marker& m : markers) {
            if (!ContainsWholeChars(src, m.src)) continue;
            // A marker already in the cell is passed over and the later entries are still tried.
            if (m.once && ContainsWholeChars(bold_, m.marker)) continue;
            // Markers go to bold_ even outside B, which gives the cell the form with semicolons.
            bold_ += m.marker;
            return;
        }
    }

    void writeCell() {
        if (colSpan_ >= 1 && rowSpan_ >= 1 && row_ < kRows) {
            // The three bounds cut the span to the grid, so cell() cannot return null below. At
            // column -3 with a span of 5, j runs over 3 and 4 and fills columns 0 and 1.
            long long jFirst = std::max(0LL, -column_);
            long long jEnd = std::min<long long>(colSpan_, kColumns - column_);
            long long kEnd = std::min<long long>(rowSpan_, kRows - row_);
            for (long long j = jFirst; j < jEnd; ++j) {
                for (long long k = 0; k < kEnd; ++k) {
                    std::string* pos = cell(column_ + j, row_ + k);
                    // Only the span's first cell gets the text: bold "7" and plain "News" without
                    // a link give "7;News;". The blank added to the plain form, and the one in the
                    // other cells, mark them as taken for firstFree and keep the row's output from
                    // stopping there.
                    if (j == 0 && k == 0) {
                        *pos = bold_.empty() ? plain_ + " " : bold_ + ";" + plain_ + ";" + link_;
                    } else {
                        *pos = " ";
                    }
                }
            }
        }
        inCell_ = inBold_ = false;
        bold_.clear();
        plain_.clear();
        link_.clear();
        // The column moves even when nothing was written, and a negative span moves it left.
        column_ = std::clamp(column_ + colSpan_, -kColumnLimit, kColumnLimit);
        column_ = firstFree(column_);
    }

    std::vector<std::string> cells_;
    bool inTable_ = false, inRow_ = false, inCell_ = false, inBold_ = false;
    long long row_ = 0, column_ = 0;
    int rowSpan_ = 1, colSpan_ = 1;
    std::string bold_, plain_, link_;
};

// One cell and its ",": a cell holding a "," in double quotes with its own quotes doubled, a
// cell beginning with a double quote after a blank.
inline void AppendCell(std::string& line, std::string_view cell) {
    // For example a,"b" becomes "a,""b""" and then the comma.
    if (cell.find(',') != std::string_view::npos) {
        line += '"';
        for (char c : cell) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    } else {
        if (!cell.empty() && cell.front() == '"') line += ' ';
        line += cell;
    }
    line += ',';
}

struct GridFile {
    int rows = 0;
    std::string text;  // the grid file's bytes; empty when rows is 0 (no file is written)
};

inline void LayOut(std::string_view page, Grid& grid) {
    for (const Token& t : Tokenize(page)) grid.Handle(t);
}

inline GridFile MakeGridFile(std::string_view page) {
    Grid grid;
    LayOut(page, grid);
    GridFile out;
    out.rows = static_cast<int>(std::min<long long>(grid.Rows(), INT32_MAX));
    if (out.rows == 0) return out;
    // Runs one row past the last /TR, so cells of an unclosed row or of a ROWSPAN reaching below
    // are written too; two rows give three lines.
    for (long long r = 0; r <= grid.Rows(); ++r) {
        // A line ends at its first empty cell, and filled cells beyond such a gap are left out.
        for (int c = 0; c < Grid::kColumns && !grid.At(c, r).empty(); ++c) {
            AppendCell(out.text, grid.At(c, r));
        }
        out.text += "\r\n";
    }
    return out;
}

}  // namespace kestrel::reference
