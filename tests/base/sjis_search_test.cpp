#include "base/sjis_search.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(FindWholeChars, MatchesOnlyAtTheStartOfACharacter) {
    constexpr auto npos = std::string_view::npos;
    struct Case {
        std::string text, word;
        size_t at;
    };
    const Case cases[] = {
        {"番組【文字】", "【文字】", 4},
        {"ａy文字】", "【文字】", npos},       // 0x81 0x79 starts on the second byte of ａ
        {"ａy文字】【文字】", "【文字】", 9},  // the later, whole one
        {"”ttp://x", "http://", npos},         // the h is the second byte of ”
        {"”http://x", "http://", 2},
        {"javascript:go('http://x')", "http://", 15},
        {"/img/moji.gif", "/moji.gif", 4},
        {"", "x", npos},
        {"abc", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.word);
        EXPECT_EQ(FindWholeChars(c.text, c.word), c.at);
        EXPECT_EQ(ContainsWholeChars(c.text, c.word), c.at != npos);
    }
}

}  // namespace
}  // namespace kestrel
