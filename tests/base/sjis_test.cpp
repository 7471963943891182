#include "base/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

TEST(Sjis, PathDelimiterSkipsSecondBytes) {
    struct Case {
        const char* path;
        bool endsWithDelimiter;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"D:\\TV\\", true, "D:\\TV\\", ""},
        {"D:\\番組表", false, "D:\\", "番組表"},  // 表 ends in 0x5C
        {"D:\\ソ", false, "D:\\", "ソ"},
        {"D:\\能\\", true, "D:\\能\\", ""},
        {"olm.log", false, "", "olm.log"},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(EndsWithPathDelimiter(c.path), c.endsWithDelimiter);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
    }
}

// Folder names built from characters whose second byte is 0x5C, in every position of a part
// and of the path: the helpers must see only the real delimiters.
TEST(Sjis, PathHelpersSkipTrailBytes0x5C) {
    const char* const chars[] = {"表", "ソ", "十", "能"};
    for (const char* x : chars) {
        const std::string c = x;
        const std::vector<std::string> parts = {c, "a" + c, c + "b", c + c, "番組" + c};
        for (const std::string& first : parts) {
            for (const std::string& last : parts) {
                const std::string folder = "D:\\" + first + "\\";
                const std::string path = folder + last;
                SCOPED_TRACE(path);
                EXPECT_EQ(LastPathDelimiter(path), folder.size() - 1);
                EXPECT_FALSE(EndsWithPathDelimiter(path));
                EXPECT_TRUE(EndsWithPathDelimiter(path + "\\"));
                EXPECT_EQ(ExtractFilePath(path), folder);
                EXPECT_EQ(ExtractFileName(path), last);
                EXPECT_EQ(ExtractFileName(last), last);  // no folder at all
                EXPECT_EQ(ExtractFilePath(last), "");
            }
        }
    }
}

TEST(Sjis, CaseChangesAsciiLettersOnly) {
    EXPECT_EQ(LowerAscii("/C"), "/c");
    // ｃ and 表 keep their bytes; the second byte of ア (0x83 0x41) is not an 'A'.
    EXPECT_EQ(LowerAscii("ア表AB"), "ア表ab");
    EXPECT_EQ(UpperAscii("ァb"), "ァB");
    EXPECT_TRUE(SameTextAscii("DataSet 0", "dataset 0"));
}

// Equal as their upper-cased copies are, and hashed alike when equal.
TEST(Sjis, TextsCompareWithoutCaseButSecondBytesAsTheyAre) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"C:\\Data\\tokyo", "c:\\DATA\\TOKYO", true},
        {"ア",
         "\x83"
         "a",
         false},               // 0x83 0x41 and 0x83 0x61: two characters
        {"表a", "表A", true},  // 表 ends in 0x5C; the letter after it counts
        {"x表", "X表", true},
        {"ab", "abc", false},
        {"\x83", "\x83", true},  // a lead byte left at the end
        {"", "", true},
        {"番組表\\kestrel.htm", "番組表\\KESTREL.HTM", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(SameTextAscii(c.a, c.b), c.same);
        EXPECT_EQ(SameTextAscii(c.a, c.b), UpperAscii(c.a) == UpperAscii(c.b));
        if (c.same) {
            EXPECT_EQ(CaseFreeHash()(c.a), CaseFreeHash()(c.b));
        }
    }
}

TEST(Sjis, TrimsControlBytesAndBlanks) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
    EXPECT_EQ(Trim("　x　"), "　x　");  // full-width blanks are not bytes below 0x21
}

TEST(Sjis, StrToIntDef) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"30", 30},  {" 0 ", 0}, {"-5", -5}, {"+7", 7},
                          {"abc", 60}, {"", 60},   {"3x", 60}, {"99999999999", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToIntDef(c.text, 60), c.value);
    }
}

}  // namespace
}  // namespace kestrel
