// Byte-string helpers for Shift_JIS (code page 932) text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

// First byte of a double-byte character in code page 932.
inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes 0x00 to 0x20 removed from both ends.
std::string Trim(std::string_view s);
// The part of s that Trim keeps.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Only the ASCII letters change; second bytes of double-byte characters are left alone.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
// Hash and equality of texts compared as SameTextAscii compares them, for maps looked up by
// a view.
struct CaseFreeHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
};
struct CaseFreeEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

// Position of the last '\' that is a character of its own (not the second byte of 表, ソ, ...),
// or npos.
std::string::size_type LastPathDelimiter(std::string_view path);
bool EndsWithPathDelimiter(std::string_view path);
// The same taking '/' too, which Windows reads as '\' in a folder path a user gave.
std::string::size_type LastFolderDelimiter(std::string_view path);

// Folder part including its trailing '\' (empty without one), and the name after it.
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);

// Decimal integer with optional sign and surrounding blanks; anything else gives the default.
int StrToIntDef(std::string_view s, int def);

}  // namespace kestrel
