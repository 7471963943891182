/*
 * Trims, compares, hashes and splits byte strings in which a character may take two bytes. The
 * second byte of a pair can have the value of an ASCII letter or of '\', so the case and path
 * functions walk from the front and step over pairs whole. Trimming needs no such walk, as it
 * removes only bytes up to 0x20, which are never second bytes in code page 932.
 */
#include "base/sjis.h"

#include <cstdint>

#include "base/integer_text.h"

namespace kestrel {

namespace {
// The cast matters where char is signed: bytes from 0x80 up would be negative and pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

// The result points into s and lives no longer than its bytes. The second loop stops at b, so a
// text of blanks alone gives an empty view.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

namespace {
unsigned char UpperByte(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

template <bool Upper>
std::string ChangeCase(std::string_view s) {
    std::string r(s);
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        // In 0x83 0x41 (ア) the second byte equals 'A'; lower-casing it would make another
        // character.
        if (IsLeadByte(c)) {
            ++i;  // the second byte may look like a letter
            continue;
        }
        if (Upper) r[i] = static_cast<char>(UpperByte(c));
        if (!Upper && c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}
}  // namespace

std::string UpperAscii(std::string_view s) { return ChangeCase<true>(s); }
std::string LowerAscii(std::string_view s) { return ChangeCase<false>(s); }
// UpperAscii(a) == UpperAscii(b), without the copies: where the two agree so far, a lead byte
// stands at the same place in both, so one walk finds the second bytes of both.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        const auto d = static_cast<unsigned char>(b[i]);
        if (UpperByte(c) != UpperByte(d)) return false;
        // UpperByte changes only a to z, so a lead byte in a means the same lead byte in b.
        if (IsLeadByte(c)) {
            ++i;  // the second bytes must be the same bytes
            // A lead byte may be the last byte, with no second one to compare.
            if (i < a.size() && a[i] != b[i]) return false;
        }
    }
    return true;
}

size_t CaseFreeHash::operator()(std::string_view s) const {
    // FNV-1a over the bytes with a to z upper-cased: texts SameTextAscii finds equal hash alike.
    uint64_t h = 14695981039346656037u;
    for (const char ch : s) {
        // Second bytes are upper-cased too, so 0x83 0x41 and 0x83 0x61 hash alike though they
        // differ; that is only a collision, which the equality test settles.
        h = (h ^ UpperByte(static_cast<unsigned char>(ch))) * 1099511628211u;
    }
    // Folds the upper half in, which a 32-bit size_t would otherwise drop.
    return static_cast<size_t>(h ^ (h >> 32));
}

namespace {
// Walks forward because a byte's role depends on those before it. In "C:\表" the last byte is 0x5C
// but belongs to 表 (0x95 0x5C), so the answer is 2.
std::string::size_type LastOf(std::string_view path, bool slash) {
    std::string::size_type last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c)) {
            ++i;
        } else if (c == '\\' || (slash && c == '/')) {
            last = i;
        }
    }
    return last;
}
}  // namespace

std::string::size_type LastPathDelimiter(std::string_view path) { return LastOf(path, false); }

std::string::size_type LastFolderDelimiter(std::string_view path) { return LastOf(path, true); }

bool EndsWithPathDelimiter(std::string_view path) {
    auto p = LastPathDelimiter(path);
    return p != std::string::npos && p + 1 == path.size();
}

std::string ExtractFilePath(std::string_view path) {
    auto p = LastPathDelimiter(path);
    return p == std::string::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
    auto p = LastPathDelimiter(path);
    // A path that ends in '\' gives an empty name.
    return std::string(p == std::string::npos ? path : path.substr(p + 1));
}

// Trimmed first because ParseInt32 accepts no blanks. Numbers beyond 32 bits give def as well.
int StrToIntDef(std::string_view s, int def) { return ParseInt32(Trim(s)).value_or(def); }

}  // namespace kestrel
