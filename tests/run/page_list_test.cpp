/*
 * Checks that PageList behaves as an ordered list of paths whose contains() ignores letter case
 * without damaging two-byte characters.
 */
#include "run/page_list.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(PageList, KeepsTheOrderAndFindsPagesWhateverTheirLetterCase) {
    PageList pages;
    pages.push_back("D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm");
    pages.push_back("D:\\TV\\Cache\\osaka\\kestrel010101tb.htm");
    pages.push_back("D:\\番組\\Cache\\kyoto\\kestrel010101tb.htm");
    // Osaka would come before Tokyo in a sorted list, so this also shows that insertion order is
    // kept.
    EXPECT_EQ(pages, (std::vector<std::string>{"D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm",
                                               "D:\\TV\\Cache\\osaka\\kestrel010101tb.htm",
                                               "D:\\番組\\Cache\\kyoto\\kestrel010101tb.htm"}));

    struct Case {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm", true},
        {"d:\\tv\\CACHE\\TOKYO\\KESTREL010101TB.HTM", true},
        {"D:\\番組\\CACHE\\KYOTO\\kestrel010101tb.htm", true},
        {"D:\\TV\\Cache\\tokyo\\kestrel010104tb.htm", false},
        {"D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm ", false},
        // ヂ is 0x83 0x61: its second byte is no letter a to fold into that of ア (0x83 0x41).
        {"D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm\\ヂ", false},
    };
    // Gives the ヂ case something to be mistaken for: folding byte by byte would turn 0x61 into
    // 0x41 and report this page as found.
    pages.push_back("D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm\\ア");
    for (const Case& c : cases) EXPECT_EQ(pages.contains(c.path), c.found) << c.path;

    // Assignment replaces the whole content, so contains() must find the new page and no longer
    // the old ones; clear() below is held to the same.
    pages = {"D:\\p.htm"};
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages.contains("D:\\P.HTM"));
    EXPECT_FALSE(pages.contains("D:\\TV\\Cache\\tokyo\\kestrel010101tb.htm"));
    pages.clear();
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(pages.contains("D:\\p.htm"));
}

}  // namespace
}  // namespace kestrel
