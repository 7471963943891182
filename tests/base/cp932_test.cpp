// Code page 932 to Unicode as Windows maps it; tests/win32 compares every byte pair with
// Windows' own conversion.
#include "base/cp932.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Cp932, DecodesAsWindows) {
    struct Case {
        std::string_view bytes;
        char32_t code;
        size_t length;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"A"sv, U'A', 1},           // ASCII
        {"\x5c"sv, 0x5C, 1},        // the backslash stays one (not ¥)
        {"\x7e"sv, 0x7E, 1},        // and the tilde (not ‾)
        {"\xb1"sv, 0xFF71, 1},      // ｱ
        {"\x80"sv, 0x80, 1},        // single bytes Windows keeps
        {"\xa0"sv, 0xF8F0, 1},      // private use
        {"\xff"sv, 0xF8F3, 1},      // private use
        {"\x81\x60"sv, 0xFF5E, 2},  // ～, not the wave dash U+301C
        {"\x81\x7c"sv, 0xFF0D, 2},  // －, not the minus sign U+2212
        {"\x81\x61"sv, 0x2225, 2},  // ∥, not U+2016
        {"\x81\xca"sv, 0xFFE2, 2},  // ￢, not U+00AC
        {"\x81\x5f"sv, 0xFF3C, 2},  // ＼
        {"\x87\x40"sv, 0x2460, 2},  // ① (NEC row 13)
        {"\x87\x90"sv, 0x2252, 2},  // ≒ in row 13, which Windows maps like its JIS twin
        {"\xed\x40"sv, 0x7E8A, 2},  // 纊 (NEC-selected IBM extension)
        {"\xfa\x40"sv, 0x2170, 2},  // ⅰ (IBM extension)
        {"\xfa\x55"sv, 0xFFE4, 2},  // ￤
        {"\xf0\x40"sv, 0xE000, 2},  // user-defined rows
        {"\xf9\xfc"sv, 0xE757, 2},  // their last
        {"\x85\x40"sv, 0x30FB, 2},  // no character there: the default ・
        {"\x81\x7f"sv, 0x30FB, 2},  // no trail byte
        {"\x81\x0a"sv, 0x30FB, 2},  // a lead byte takes any byte after it
        {"\x81\x00"sv, 0x30FB, 1},  // but 0
    };
    for (const Case& c : cases) {
        const Cp932Char ch = DecodeCp932(c.bytes, 0);
        EXPECT_EQ(ch.code, c.code) << int(c.bytes[0]) << " " << c.bytes.size();
        EXPECT_EQ(ch.length, c.length) << int(c.bytes[0]) << " " << c.bytes.size();
    }
}

TEST(Cp932, ConvertsTextToUtf8) {
    EXPECT_EQ(Cp932ToUtf8("\x94\xd4\x91\x67\x95\x5c"),
              "\xe7\x95\xaa\xe7\xb5\x84\xe8\xa1\xa8");  // 番組表
    EXPECT_EQ(Cp932ToUtf8("a\x81\x60z"), "a\xef\xbd\x9ez");
    EXPECT_EQ(Cp932ToUtf8("\xf0\x9f\x98\x80"), "\xee\x81\x9e\xe3\x83\xbb");  // U+E05E, then ・
    EXPECT_EQ(Cp932ToUtf8("cut\x82"), "cut");  // half a character at the end is left out
    EXPECT_EQ(Cp932ToUtf8(""), "");
}

}  // namespace
}  // namespace kestrel
