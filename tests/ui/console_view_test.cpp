// The native front end's lines in UTF-8: decoded as kestrel.exe's window decodes them.
#include "ui/console/console_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/native_host.h"

namespace kestrel {
namespace {

using testing::U8;

TEST(ConsoleSjisToUtf8, DecodesAsWindowsDoes) {
    const struct {
        const char* name;
        std::string sjis;
        std::string utf8;
    } cases[] = {
        {"ascii", "status 12", "status 12"},
        {"ends in 0x5C", "\x95\x5C\x8E\xA6", U8(u8"表示")},
        {"wave dash as Windows maps it", "\x81\x60", U8(u8"\uFF5E")},
        {"NEC row", "\x87\x40", U8(u8"①")},
        // The pair is no character: one ・, not a '?' and the trail byte as a character of its own.
        {"unmapped pair", "a\x81\xAD\x62", U8(u8"a・b")},
        {"unmapped pair, ASCII trail", "\x85\x40", U8(u8"・")},
        {"lead byte cut off at the end", "ab\x82", "ab"},
        {"half-width katakana", "\xB6\xC5", U8(u8"ｶﾅ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.name;
    }
}

TEST(ConsoleSjisToUtf8, PrintedStatusLineIsUtf8) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleView view(out);
    std::string told;
    view.onStatus = [&](const std::string& text) { told = text; };
    view.setStatus("\x95\x5C\x81\xAD");
    std::rewind(out);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    EXPECT_EQ(std::string(line), U8(u8"status: 表・\n"));
    EXPECT_EQ(told, U8(u8"表・"));
}

}  // namespace
}  // namespace kestrel
