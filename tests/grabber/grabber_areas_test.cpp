// The areas by the numbers users know: JIS X 0401 prefecture numbers, which the host's area
// table does not follow.
#include "grabber/grabber_areas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "base/area_table.h"
#include "base/cp932.h"

namespace kestrel {
namespace {

// JIS X 0401, 01 to 47.
const char8_t* const kJisOrder[] = {
    u8"北海道", u8"青森", u8"岩手", u8"宮城", u8"秋田", u8"山形",   u8"福島", u8"茨城",
    u8"栃木",   u8"群馬", u8"埼玉", u8"千葉", u8"東京", u8"神奈川", u8"新潟", u8"富山",
    u8"石川",   u8"福井", u8"山梨", u8"長野", u8"岐阜", u8"静岡",   u8"愛知", u8"三重",
    u8"滋賀",   u8"京都", u8"大阪", u8"兵庫", u8"奈良", u8"和歌山", u8"鳥取", u8"島根",
    u8"岡山",   u8"広島", u8"山口", u8"徳島", u8"香川", u8"愛媛",   u8"高知", u8"福岡",
    u8"佐賀",   u8"長崎", u8"熊本", u8"大分", u8"宮崎", u8"鹿児島", u8"沖縄",
};
// The JIS number test reads kJisOrder[n - 1] for each n up to kAreaCount, so a list of another
// length must stop the build rather than read past the end or leave a prefecture untested.
static_assert(std::size(kJisOrder) == kAreaCount);

// Goes round in both directions: the number as text leads to a table index, and AreaJisNumber and
// AreaOfJisNumber must undo each other on it. For n = 1, "1" and "01" must give the same index,
// and its CP932 name must convert to 北海道.
TEST(GrabberAreas, EveryJisNumberNamesItsPrefecture) {
    for (int n = 1; n <= kAreaCount; ++n) {
        char padded[8];
        std::snprintf(padded, sizeof padded, "%02d", n);
        const int a = FindArea(std::to_string(n));
        // Fatal on purpose: the index goes straight into AreaNames, and -1 would read before the
        // array.
        ASSERT_GE(a, 0) << n;
        EXPECT_EQ(Cp932ToUtf8(AreaNames[a]), reinterpret_cast<const char*>(kJisOrder[n - 1])) << n;
        EXPECT_EQ(FindArea(padded), a) << padded;
        EXPECT_EQ(AreaJisNumber(a), n);
        EXPECT_EQ(AreaOfJisNumber(n), a);
    }
}

// A code matches whole and in its own case; a number has one or two digits and lies from 1 to 47.
// So "013" is refused although its value is 13, and a sign or a space on either side is not
// forgiven.
TEST(GrabberAreas, FindsCodesAndNumbersOnly) {
    const struct {
        const char* text;
        const char* code;  // nullptr: no area
    } cases[] = {
        {"tokyo", "tokyo"}, {"13", "tokyo"},     {"nawa", "nawa"}, {"47", "nawa"},
        {"01", "hokk"},     {"7", "fuku"},       {"12", "chiba"},  {"46", "kagosima"},
        {"0", nullptr},     {"48", nullptr},     {"013", nullptr}, {"Tokyo", nullptr},
        {"", nullptr},      {"1x", nullptr},     {"+1", nullptr},  {" 1", nullptr},
        {"-1", nullptr},    {"tokyo ", nullptr},
    };
    for (const auto& c : cases) {
        const int a = FindArea(c.text);
        if (!c.code) {
            EXPECT_EQ(a, -1) << "'" << c.text << "'";
        } else {
            // The expected index is looked up by code, since table positions differ from JIS
            // numbers.
            EXPECT_EQ(a, AreaIndexOf(c.code)) << c.text;
        }
    }
}

TEST(GrabberAreas, EnglishNames) {
    EXPECT_STREQ(AreaEnglishName(AreaIndexOf("tokyo")), "Tokyo");
    EXPECT_STREQ(AreaEnglishName(AreaIndexOf("nawa")), "Okinawa");
    EXPECT_STREQ(AreaEnglishName(AreaIndexOf("hyougo")), "Hyogo");
    // No area may lack an English name.
    for (int a = 0; a < kAreaCount; ++a) EXPECT_NE(AreaEnglishName(a), nullptr) << a;
}

}  // namespace
}  // namespace kestrel
