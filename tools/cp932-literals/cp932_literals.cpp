// Copies a UTF-8 C++ source with the non-ASCII text of every narrow string and character
// literal written as CP932 octal escapes, so that a compiler without -fexec-charset=CP932
// (clang) gives the same bytes as gcc does with it. Comments, identifiers, numbers and prefixed
// literals (L, u, U, u8) are copied unchanged; raw strings become ordinary literals, one per
// source line, so line numbers stay.
//
//   cp932_literals <in.cpp> <out.cpp>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// Makes one forward pass over in_: pos_ is the next unread byte, and each handler called by step()
// appends to out_ and moves pos_ past what it consumed. Every handler must consume at least one
// byte, or run() would not end, and must write as many newlines as it reads, or the line numbers
// would drift.
class Converter {
  public:
    Converter(std::string in, std::string path) : in_(std::move(in)), path_(std::move(path)) {
        cd_ = iconv_open("CP932", "UTF-8");
        // Throwing here means the destructor does not run, so iconv_close never sees the invalid
        // handle.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open CP932");
    }
    ~Converter() { iconv_close(cd_); }

    std::string run() {
        out_ = "#line 1 \"" + path_ + "\"\n";
        while (pos_ < in_.size()) step();
        return out_;
    }

  private:
    // Gives '\0' past the end, so lookahead needs no bounds check of its own.
    char peek(size_t ahead = 0) const {
        return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0';
    }
    static bool IsIdentStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Takes the line number from the newlines before pos_, so pos_ must still stand at the
    // offending text. It always throws, and callers rely on that: they go on to use the position
    // they searched for.
    void fail(const std::string& what) const {
        size_t line = 1;
        for (size_t i = 0; i < pos_ && i < in_.size(); ++i) line += in_[i] == '\n';
        throw std::runtime_error(path_ + ":" + std::to_string(line) + ": " + what);
    }

    // Comments are tested first so that quotes inside them open no literal. Whatever matches no
    // case, including non-ASCII bytes outside literals, is copied byte by byte.
    void step() {
        char c = peek();
        if (c == '/' && peek(1) == '/') return lineComment();
        if (c == '/' && peek(1) == '*') return blockComment();
        if (c == '"' || c == '\'') return narrowLiteral();
        if (IsDigit(c) || (c == '.' && IsDigit(peek(1)))) return number();
        if (IsIdentStart(c)) return identifier();
        out_ += c;
        ++pos_;
    }

    void lineComment() {
        // A backslash before the line end continues the comment.
        while (pos_ < in_.size()) {
            if (peek() == '\n' && (pos_ == 0 || in_[pos_ - 1] != '\\')) return;
            out_ += in_[pos_++];
        }
    }

    void blockComment() {
        size_t end = in_.find("*/", pos_ + 2);
        if (end == std::string::npos) fail("unterminated comment");
        out_.append(in_, pos_, end + 2 - pos_);
        pos_ = end + 2;
    }

    // Numbers are read whole because of their digit separators: in 1'000 the quote would otherwise
    // start a character literal.
    void number() {
        while (pos_ < in_.size()) {
            char c = peek();
            // A sign belongs to the number only right after an exponent letter, as in 1.5e-3;
            // out_.back() is the character just copied. The empty branches fall through to the
            // copying below.
            if ((c == '+' || c == '-') && !out_.empty() &&
                (out_.back() == 'e' || out_.back() == 'E' || out_.back() == 'p' ||
                 out_.back() == 'P')) {
            } else if (c == '\'' && IsIdentChar(peek(1))) {
            } else if (!IsIdentChar(c) && c != '.') {
                return;
            }
            out_ += c;
            ++pos_;
        }
    }

    void identifier() {
        size_t start = pos_;
        while (IsIdentChar(peek())) ++pos_;
        // The whole word is compared, so a name that merely ends in L or R is no prefix and the
        // quote after it starts a narrow literal.
        std::string id = in_.substr(start, pos_ - start);
        char next = peek();
        bool prefix = id == "L" || id == "u" || id == "U" || id == "u8";
        bool rawPrefix = id == "LR" || id == "uR" || id == "UR" || id == "u8R";
        // The R is not written, since rawString() produces an ordinary literal.
        if (id == "R" && next == '"') return rawString();
        out_ += id;
        if ((prefix && (next == '"' || next == '\'')) || (rawPrefix && next == '"')) {
            copyLiteral(rawPrefix);
        }
    }

    // A prefixed literal is not in the narrow execution character set: copied as written.
    void copyLiteral(bool raw) {
        if (raw) {
            size_t open = in_.find('(', pos_);
            if (open == std::string::npos) fail("bad raw string");
            // For LR"x(a)x" pos_ is on the quote, the delimiter is "x" and the closing text is
            // )x", so a quote or bracket alone inside the body does not end the literal.
            std::string close = ")" + in_.substr(pos_ + 1, open - pos_ - 1) + "\"";
            size_t end = in_.find(close, open);
            if (end == std::string::npos) fail("unterminated raw string");
            out_.append(in_, pos_, end + close.size() - pos_);
            pos_ = end + close.size();
            return;
        }
        char quote = in_[pos_];
        out_ += in_[pos_++];
        while (pos_ < in_.size() && in_[pos_] != quote && in_[pos_] != '\n') {
            // Copies the backslash here and the character after it below, so an escaped quote does
            // not end the literal.
            if (in_[pos_] == '\\' && pos_ + 1 < in_.size()) out_ += in_[pos_++];
            out_ += in_[pos_++];
        }
        if (pos_ < in_.size()) out_ += in_[pos_++];
    }

    // The run of non-ASCII bytes from pos_ (up to limit), converted and written as octal escapes.
    void escapeNonAscii(size_t limit) {
        size_t start = pos_;
        while (pos_ < limit && static_cast<unsigned char>(in_[pos_]) >= 0x80) ++pos_;
        std::string utf8 = in_.substr(start, pos_ - start);
        // Ample room: a non-ASCII character takes at least two bytes in UTF-8 and at most two in
        // CP932. For あ, 3 bytes in give a buffer of 10, of which 2 are used; they come out as
        // \202\240.
        std::string cp932(utf8.size() * 2 + 4, '\0');
        char* src = utf8.data();
        size_t srcLeft = utf8.size();
        char* dst = cp932.data();
        size_t dstLeft = cp932.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            // Back to the start of the run, so that fail() reports the line from there.
            pos_ = start;
            fail("text with no CP932 form in a literal: " + utf8);
        }
        cp932.resize(cp932.size() - dstLeft);
        for (unsigned char b : cp932) octal(b);
    }

    // Always three digits, the most an octal escape can have, so a digit that follows in the text
    // is not drawn into it. It also hides CP932 second bytes equal to a backslash: 表 becomes
    // \225\134.
    void octal(unsigned char b) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\%03o", b);
        out_ += buf;
    }

    void narrowLiteral() {
        char quote = in_[pos_];
        out_ += in_[pos_++];
        while (pos_ < in_.size()) {
            char c = in_[pos_];
            // A newline ends the literal too, so a lone apostrophe, as in the text of an #error
            // line, affects no more than its own line.
            if (c == quote || c == '\n') {
                out_ += c;
                ++pos_;
                return;
            }
            if (c == '\\' && pos_ + 1 < in_.size()) {
                out_ += c;
                out_ += in_[pos_ + 1];
                pos_ += 2;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                escapeNonAscii(in_.size());
            } else {
                out_ += c;
                ++pos_;
            }
        }
    }

    // R"d(...)d" becomes "..." literals, one per source line, joined by the compiler.
    void rawString() {
        size_t open = in_.find('(', pos_);
        if (open == std::string::npos) fail("bad raw string");
        std::string close = ")" + in_.substr(pos_ + 1, open - pos_ - 1) + "\"";
        size_t end = in_.find(close, open);
        if (end == std::string::npos) fail("unterminated raw string");
        out_ += '"';
        pos_ = open + 1;
        while (pos_ < end) {
            char c = in_[pos_];
            if (c == '\n') {
                // Writes an escaped newline, closes the literal, breaks the line and opens the
                // next literal, which keeps the line count equal to the source's.
                out_ += "\\n\"\n\"";
                ++pos_;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                escapeNonAscii(end);
            } else if (c == '\\' || c == '"') {
                // Backslashes and quotes stand for themselves in a raw string, so they need
                // escaping now: \d becomes \\d.
                out_ += '\\';
                out_ += c;
                ++pos_;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                // Other control characters become escapes as well; a tab is written as \011.
                octal(static_cast<unsigned char>(c));
                ++pos_;
            } else {
                out_ += c;
                ++pos_;
            }
        }
        out_ += '"';
        pos_ = end + close.size();
    }

    std::string in_;
    std::string path_;
    std::string out_;
    size_t pos_ = 0;
    iconv_t cd_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cp932_literals <in> <out>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cp932_literals: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        std::string converted = Converter(std::move(text), argv[1]).run();
        // Written under a second name and renamed at the end, so a failed conversion leaves an
        // earlier output file as it was. The inner block closes the stream before the rename.
        std::string tmp = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary);
            out << converted;
            if (!out) throw std::runtime_error(std::string("cannot write ") + tmp);
        }
        if (std::rename(tmp.c_str(), argv[2]) != 0) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cp932_literals: %s\n", e.what());
        return 1;
    }
    return 0;
}
