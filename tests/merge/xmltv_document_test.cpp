// The XMLTV writer on a small fixture, byte for byte, and its rules one by one.
#include "merge/xmltv_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "base/page_markers.h"

namespace kestrel {
namespace {

const TDateTime kXmltvDay = EncodeDate(2005, 1, 6);

TDateTime At(int dayOffset, int hour, int minute) {
    return kXmltvDay + dayOffset + EncodeTime(hour, minute);
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KESTREL_TEST_DATA) + "/merge/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every rule in one document: escaping, a missing end, an end equal to the start, a memo with
// line breaks, a blank title, a blank memo, the characters that differ between code-page tables,
// a title cut inside its last character, two records of one channel and start, the same channel
// name in two areas. Texts are written as bytes so that they are code page 932 whatever the
// compiler makes of literals.
TEST(XmltvWriter, WritesTheFixtureByteForByte) {
    XmltvWriter w;
    const std::string nhk = "\x82\x6d\x82\x67\x82\x6a\x91\x8d\x8d\x87";  // ＮＨＫ総合
    const std::string tbs = "TBS & <Friends>";
    w.SetSourceUrl("http://127.0.0.1:8642/?a=1&b=2");
    w.SetChannelNumbers("tokyo", {{nhk, "1"}, {"unknown", "3"}});
    // ニュース with the repeat, news and teletext markers, and the end the page gave.
    w.Add("tokyo", {At(0, 5, 0), At(0, 5, 30), nhk,
                    "\x83\x6a\x83\x85\x81\x5b\x83\x58 " + std::string(kPageMarkers[2]) +
                        std::string(kPageMarkers[7]) + std::string(kPageMarkers[0]),
                    "(\x81\x60"
                    "5:30)",
                    "http://example.jp/a?b=1&c=2"});
    // ～ － ∥ ￢ ① ⅰ 纊 (NEC row 13, IBM extension, NEC-selected IBM extension)
    w.Add("tokyo", {At(0, 5, 30), At(0, 6, 0), nhk,
                    "\x81\x60\x81\x7c\x81\x61\x81\xca\x87\x40\xfa\x40\xed\x40",
                    "line 1\r\nline 2\nline\t3", ""});
    w.Add("tokyo", {At(0, 6, 0), 0, nhk, "\"quoted\" 'single' a>b", "\x81\x40", ""});  // no end
    w.Add("tokyo", {At(0, 7, 0), At(0, 7, 0), tbs, "end at start", "", ""});
    w.Add("tokyo", {At(0, 8, 0), At(0, 9, 0), tbs, " \x81\x40 ", "blank title", ""});
    w.Add("tokyo", {At(0, 23, 30), At(1, 0, 30), tbs, "over midnight\x82", "cut memo\x82", ""});
    // The same channel and start again: the longer title (trimmed) and the later end win.
    w.Add("tokyo", {At(0, 23, 30), At(1, 1, 0), tbs, " over midnight, longer ", "", ""});
    w.Add("chiba", {At(0, 5, 0), At(0, 6, 0), nhk, "\xb1\xb2\xb3", "", ""});  // ｱｲｳ
    XmltvCounts counts;
    const std::string doc = w.Document(true, &counts);
    EXPECT_EQ(doc, ReadFixture("small.xml"));
    EXPECT_EQ(counts.programmes, 6u);
    EXPECT_EQ(counts.blankTitles, 1u);
    EXPECT_EQ(counts.joined, 1u);
}

TEST(XmltvWriter, ChannelIdsAreStablePerAreaAndChannel) {
    const std::string id = XmltvChannelId("tokyo", "\x82\x6d\x82\x67\x82\x6a");
    EXPECT_EQ(id, XmltvChannelId("tokyo", "\x82\x6d\x82\x67\x82\x6a"));
    EXPECT_NE(id, XmltvChannelId("osaka", "\x82\x6d\x82\x67\x82\x6a"));
    EXPECT_NE(id, XmltvChannelId("tokyo", "\x82\x6d\x82\x67\x82\x6b"));
    // As the XMLTV validator demands.
    const std::regex valid("^[-a-zA-Z0-9]+(\\.[-a-zA-Z0-9]+)+$");
    EXPECT_TRUE(std::regex_match(id, valid)) << id;
    // FNV-1a of the bytes: a change of the hash would change every id users have mapped.
    EXPECT_EQ(XmltvChannelId("nawa", "abc"), "1a47e90b.nawa.kestrel");
}

TEST(XmltvWriter, TimesAreJapanTime) {
    EXPECT_EQ(XmltvTime(At(0, 5, 7)), "20050106050700 +0900");
    EXPECT_EQ(XmltvTime(EncodeDate(2004, 12, 31) + EncodeTime(23, 59)), "20041231235900 +0900");
}

TEST(XmltvWriter, TextsAreEscapedAndConvertedAndNothingElse) {
    struct Case {
        const char* sjis;
        bool attribute;
        const char* xml;
    };
    const Case cases[] = {
        {"a&b<c>d\"e'f", false, "a&amp;b&lt;c&gt;d\"e'f"},
        {"a&b<c>d\"e'f", true, "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"  two  blanks  ", false, "  two  blanks  "},
        {"a\r\nb", false, "a&#13;\nb"},
        {"a\r\nb\tc", true, "a&#13;&#10;b&#9;c"},
        {"bell\x07 and del\x7f", false, "bell and del"},
        {"\x80", false, ""},  // U+0080, a C1 control
        {"\xa0\xfd\xfe\xff", false,
         "\xef\xa3\xb0\xef\xa3\xb1\xef\xa3\xb2\xef\xa3\xb3"},                         // U+F8F0..
        {"\x81\x5f\x81\x91\x81\x92", false, "\xef\xbc\xbc\xef\xbf\xa0\xef\xbf\xa1"},  // ＼￠￡
        {"\xf0\x40", false, "\xee\x80\x80"},    // user-defined row: U+E000
        {"\x85\x40", false, "\xe3\x83\xbb"},    // a pair without a character: ・ as Windows has it
        {"\x81\x20x", false, "\xe3\x83\xbbx"},  // a lead byte takes the byte after it
        {"ab\x81", false, "ab"},                // half a character at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmltvText(c.sjis, c.attribute), c.xml) << c.sjis;
    }
}

TEST(XmltvWriter, ChannelsWithoutProgrammesAreLeftOut) {
    XmltvWriter w;
    w.Add("tokyo", {At(0, 5, 0), 0, "only blank", " ", "", ""});
    w.Add("tokyo", {At(0, 5, 0), 0, "shown", "title", "", ""});
    const std::string doc = w.Document();
    EXPECT_EQ(doc.find("only blank"), std::string::npos);
    EXPECT_NE(doc.find("<display-name lang=\"ja\">shown</display-name>"), std::string::npos);
    const std::string channels = w.Document(false);
    EXPECT_NE(channels.find("<display-name lang=\"ja\">shown</display-name>"), std::string::npos);
    EXPECT_EQ(channels.find("<programme"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
