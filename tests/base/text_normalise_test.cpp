#include "base/text_normalise.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace kestrel {
namespace {

uint16_t Code(std::string_view ch) {
    return static_cast<uint16_t>(static_cast<unsigned char>(ch[0]) << 8 |
                                 static_cast<unsigned char>(ch[1]));
}

TEST(SjisToJis, GivesRowAndCellOfEveryRegion) {
    struct Case {
        const char* ch;
        uint16_t jis;
    };
    const Case cases[] = {
        {"ア", 0x2522}, {"あ", 0x2422}, {"０", 0x2330}, {"　", 0x2121}, {"ん", 0x2473},
        {"ヶ", 0x2576}, {"ｚ", 0x237A}, {"亜", 0x3021}, {"滌", 0x5E7E}, {"漾", 0x5F21},
        {"熙", 0x7426}, {"番", 0x4856}, {"ー", 0x213C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        ASSERT_EQ(std::string_view(c.ch).size(), 2u);
        EXPECT_EQ(SjisToJis(Code(c.ch)), c.jis);
    }
    // Not characters at all, but still a defined result.
    EXPECT_EQ(SjisToJis(0x0000), 0x2002);
    EXPECT_EQ(SjisToJis(0xFFFF), 0x1E01);
}

TEST(IsTrailByte, CountsTheLeadBytesBeforeThePosition) {
    struct Case {
        std::string text;
        std::ptrdiff_t position;
        bool trail;
    };
    const Case cases[] = {
        {"ア", 1, false},           {"ア", 2, true},  {"\x83\x83\x41", 2, true},
        {"\x83\x83\x41", 3, false}, {"Aア", 3, true}, {"表A", 2, true},  // 0x5C second byte
        {"表A", 3, false},          {"AB", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " @" << c.position);
        EXPECT_EQ(IsTrailByte(c.text, c.position), c.trail);
    }
}

TEST(IsTrailByte, RaisesIllegalIndexOutsideTheText) {
    const std::pair<std::string, std::ptrdiff_t> bad[] = {{"ア", 0}, {"ア", 3}, {"", 1}, {"A", -1}};
    for (const auto& [text, position] : bad) {
        SCOPED_TRACE(position);
        try {
            IsTrailByte(text, position);
            ADD_FAILURE() << "no error";
        } catch (const KestrelError& e) {
            EXPECT_STREQ(e.what(), "Illegal Index");
        }
    }
}

TEST(TrimBlanks, RemovesBlanksFullWidthBlanksAndControlsAtBothEnds) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {" 　ニュース　\t", "ニュース"},
        {"　\t　A", "　A"},  // the tab stops the leading trim; only the tab goes after it
        {"A　\t　", "A　"},
        {"  　 　", ""},
        {"", ""},
        {"\r\n\x01", ""},
        {"\t 天気 予報\x1F", "天気 予報"},
        {"ニュース　天気", "ニュース　天気"},
        {"ａ@", "ａ@"},  // 0x82 0x81 0x40: the 0x81 is a second byte, @ stays
        {"ａ@　 ", "ａ@"},
        {"\x81", "\x81"},  // a lone lead byte is no blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TrimBlanks(c.in), c.out);
    }
}

TEST(TrimBlanks, OneEndOnlyInPlace) {
    std::string s = "　 　A 　";
    TrimLeadingBlanks(s);
    EXPECT_EQ(s, "A 　");
    s = "　 　A 　";
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "　 　A");
    s = "\tA\t";
    TrimLeadingBlanks(s);
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "\tA\t");
    s = "　 ";
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "");
    s = std::string(100000, ' ') + "A";
    TrimLeadingBlanks(s);
    EXPECT_EQ(s, "A");
}

TEST(ToHalfWidth, ReducesToSingleByteCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"２３５０", "2350"},
        {"２３時５０分", "2350"},
        {"ガッツ", "ｶﾞｯﾂ"},
        {"ぱん", "ﾊﾟﾝ"},
        {"ヴ", "ｳﾞ"},
        {"（～２３：５０）", "(~23:50)"},
        {"　", " "},
        {"ABC", "ABC"},
        {"番組", ""},
        {"", ""},
        {"０１２３４５６７８９ＡＢＹＺａｂｙｚ", "0123456789ABYZabyz"},
        {"！”＃＄％＆’（）＝‘｜－＾￥～｛＠［＋＊｝；：］＜＞？＿、。ー・，．／　「」",
         "!\"#$%&'()=`|-^\\~{@[+*};:]<>?_､｡ｰ･,./ ｢｣"},
        {"ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
         "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲン"
         "ヴヵヶ",
         "ｧｱｨｲｩｳｪｴｫｵｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞ"
         "ﾅﾆﾇﾈﾉﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜﾜｲｴｦﾝ"
         "ｳﾞｶｹ"},
        {"ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
         "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん",
         "ｧｱｨｲｩｳｪｴｫｵｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞ"
         "ﾅﾆﾇﾈﾉﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜﾜｲｴｦﾝ"},
        // The empty cells after ん in the hiragana row read like ヴヵヶ.
        {"\x82\xF2\x82\xF3\x82\xF4", "ｳﾞｶｹ"},
        {"ｱｲｳ", "ｱｲｳ"},  // already half-width
        // A kana-row code outside the kana cells keeps its lead byte; its second byte starts
        // the next character (here 0xF5 0x41, a character that is dropped).
        {"\x82\xF5\x41", "\x82"},
        // A lead byte at the end reads as if 0x40 followed it.
        {"A\x83", "Aｧ"},
        {"A\x81", "A"},
        // ＆ then （: the byte pair 0x95 0x81 between them is no symbol.
        {"＆（", "&("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToHalfWidth(c.in), c.out);
    }
}

}  // namespace
}  // namespace kestrel
