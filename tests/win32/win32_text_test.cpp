#include "platform/win32/win32_text.h"

#include <gtest/gtest.h>

namespace kestrel::platform {
namespace {

// Narrow literals are code page 932, wide ones UTF-16: the conversion must agree with both.
TEST(Win32Text, ConvertsCodePage932BothWays) {
    struct Case {
        const char* sjis;
        const wchar_t* wide;
    };
    const Case cases[] = {
        {"", L""},
        {"abc\\x", L"abc\\x"},
        {"番組表", L"番組表"},  // 表: '\' as second byte
        {"ソ能\\", L"ソ能\\"},
        {"～", L"\uFF5E"},        // code page 932's tilde, not Shift_JIS's wave dash
        {"ｹｽﾄﾚﾙ", L"ｹｽﾄﾚﾙ"},      // half-width katakana
        {"\x81\x40", L"\u3000"},  // full-width blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.sjis), c.wide) << c.sjis;
        EXPECT_EQ(FromWide(c.wide), c.sjis) << c.sjis;
    }
}

TEST(Win32Text, ConvertsUtf8BothWays) {
    const std::string utf8 = reinterpret_cast<const char*>(u8"バージョン情報 1.0");
    EXPECT_EQ(Utf8ToWide(utf8), L"バージョン情報 1.0");
    EXPECT_EQ(WideToUtf8(L"バージョン情報 1.0"), utf8);
}

}  // namespace
}  // namespace kestrel::platform
