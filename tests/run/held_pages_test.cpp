#include "run/held_pages.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(HeldPages, KeepsPagesByPathWithoutCaseAndGivesEachUpOnce) {
    HeldPages held;
    held.keep("C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm", std::string(1000, 'a'));
    EXPECT_TRUE(held.holds("c:\\data\\CACHE\\Tokyo\\KESTREL010504TB.HTM"));
    EXPECT_FALSE(held.holds("C:\\Data\\Cache\\tokyo\\kestrel010604tb.htm"));
    // Kept again for the same page: the later bytes count, once.
    held.keep("C:\\DATA\\Cache\\tokyo\\kestrel010504tb.htm", std::string(2000, 'b'));
    EXPECT_EQ(held.heldBytes(), std::string(2000, 'b').capacity());
    std::string bytes = "old";
    ASSERT_TRUE(held.take("C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm", bytes));
    EXPECT_EQ(bytes, std::string(2000, 'b'));
    EXPECT_FALSE(held.take("C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm", bytes));
    EXPECT_EQ(bytes, std::string(2000, 'b'));  // untouched when nothing is held
    EXPECT_EQ(held.heldBytes(), 0u);
}

// Letters that are a character's second byte are not letters: two such paths are two pages.
TEST(HeldPages, PathsThatDifferInASecondByteAreTwoPages) {
    HeldPages held;
    held.keep("C:\\ア\\p.htm", std::string("one"));
    held.keep(
        "C:\\\x83"
        "a\\p.htm",
        std::string("two"));
    std::string bytes;
    ASSERT_TRUE(held.take("c:\\ア\\P.HTM", bytes));
    EXPECT_EQ(bytes, "one");
    ASSERT_TRUE(
        held.take("C:\\\x83"
                  "a\\p.htm",
                  bytes));
    EXPECT_EQ(bytes, "two");
}

TEST(HeldPages, KeepsNoMoreThanItsBudgetCountingWhatEachPageOccupies) {
    HeldPages held(10000);
    std::string grown;
    for (int i = 0; i < 3000; ++i) grown += 'x';  // grown by doubling: room beyond its size
    ASSERT_GT(grown.capacity(), grown.size() + grown.size() / 4);
    held.keep("a", std::move(grown));
    EXPECT_LE(held.heldBytes(), 3000u + 3000u / 4);  // the spare room went
    held.keep("b", std::string(3000, 'y'));
    held.keep("c", std::string(5000, 'z'));  // over the budget: not kept, read from the cache
    EXPECT_TRUE(held.holds("a"));
    EXPECT_TRUE(held.holds("b"));
    EXPECT_FALSE(held.holds("c"));
    std::string bytes;
    ASSERT_TRUE(held.take("a", bytes));
    held.keep("c", std::string(5000, 'z'));  // room again
    EXPECT_TRUE(held.holds("c"));
    held.clear();
    EXPECT_FALSE(held.holds("b"));
    EXPECT_EQ(held.heldBytes(), 0u);
}

}  // namespace
}  // namespace kestrel
