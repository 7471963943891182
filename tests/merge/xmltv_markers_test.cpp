/*
 * Checks how page markers and a listed end are taken out of programme texts and how markers become
 * XMLTV elements. Bit i of a PageMarkerSet stands for kPageMarkers[i]: TitleAndMarkers returns the
 * bare title and fills the set, and MarkerCategories and MarkerFlags write elements from such a
 * set. WithoutListedEnd works on the memo alone.
 */
#include "merge/xmltv_markers.h"

#include <gtest/gtest.h>

#include "base/page_markers.h"

namespace kestrel {
namespace {

std::string M(size_t i) { return std::string(kPageMarkers[i]); }

TEST(XmltvMarkers, TheTitleLosesEveryWholeMarkerOfTheListAndKeepsTheRest) {
    struct Case {
        std::string title, plain;
        PageMarkerSet markers;
    };
    const Case cases[] = {
        {"ニュース" + M(7), "ニュース", 1u << 7},
        {" ドラマ " + M(2) + M(0) + M(3), "ドラマ", (1u << 2) | (1u << 0) | (1u << 3)},
        {M(2) + "ドラマ" + M(2), "ドラマ", 1u << 2},          // anywhere, each counted once
        {"映画【字】【再放送】", "映画【字】【再放送】", 0},  // not markers of the pages
        {"めざにゅ～" + M(6) + M(7), "めざにゅ～", (1u << 6) | (1u << 7)},
        {M(1), "", 1u << 1},
        // 0x83 0x81 is one character: the "【" bytes after its lead byte are no marker.
        {"\x83\x81\x79\x8d\xc4\x81\x7a", "\x83\x81\x79\x8d\xc4\x81\x7a", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // A preset the call must overwrite: the cases that expect 0 would fail if bits were only
        // added to it.
        PageMarkerSet set = 99;
        EXPECT_EQ(TitleAndMarkers(c.title, set), c.plain) << c.title;
        EXPECT_EQ(set, c.markers) << c.title;
    }
}

TEST(XmltvMarkers, ElementsComeInTheDtdsOrderOnceEach) {
    // All eight bits at once bring out the order of the elements. Bit 3 gives both premiere and
    // new, which last-chance separates here.
    const PageMarkerSet all = 0xFF;
    EXPECT_EQ(
        MarkerCategories(all),
        "    <category lang=\"ja\">\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9</category>\n"
        "    <category lang=\"en\">News / Current affairs</category>\n"
        "    <category lang=\"ja\">\xe5\xa4\xa9\xe6\xb0\x97</category>\n"
        "    <category lang=\"en\">News/Weather report</category>\n");
    EXPECT_EQ(MarkerFlags(all),
              "    <audio>\n      <stereo>bilingual</stereo>\n    </audio>\n"
              "    <previously-shown />\n"
              "    <premiere lang=\"ja\">\xe6\x96\xb0\xe7\x95\xaa\xe7\xb5\x84</premiere>\n"
              "    <last-chance lang=\"ja\">\xe6\x9c\x80\xe7\xb5\x82\xe5\x9b\x9e</last-chance>\n"
              "    <new />\n"
              "    <subtitles type=\"teletext\" />\n"
              "    <subtitles type=\"deaf-signed\" />\n");
    EXPECT_EQ(MarkerCategories(0), "");
    EXPECT_EQ(MarkerFlags(0), "");
    EXPECT_EQ(MarkerFlags(1u << 3),
              "    <premiere lang=\"ja\">\xe6\x96\xb0\xe7\x95\xaa\xe7\xb5\x84"
              "</premiere>\n    <new />\n");
}

TEST(XmltvMarkers, TheDescriptionLosesTheEndThePageGave) {
    struct Case {
        std::string memo, desc;
    };
    // The end goes only as a whole bracket with an hour of one or two digits and a two-digit
    // minute, standing last in the memo. Blanks before and after it go too.
    const Case cases[] = {
        {"(～4:30)", ""},
        {"出演：山田太郎ほか(～23:30)", "出演：山田太郎ほか"},
        {"出演：山田太郎ほか (～0:05) ", "出演：山田太郎ほか"},
        {"出演：山田太郎ほか", "出演：山田太郎ほか"},
        {"(～123:30)", "(～123:30)"},  // no time
        {"(～4:3)", "(～4:3)"},
        {"(4:30)", "(4:30)"},
        {"再放送(～4:30)です", "再放送(～4:30)です"},  // not at the end
        {"ソ(～4:30)", "ソ"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutListedEnd(c.memo), c.desc) << c.memo;
}

}  // namespace
}  // namespace kestrel
