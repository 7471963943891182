/*
 * Looks up values in one INI text by section and key, with a default for what is not found.
 */
#include "base/ini_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(IniText, FindsSectionsAndKeysWithoutRegardToCase) {
    // Lines end in CR LF, LF or a lone CR, and each must end a line. Blanks around the equals sign
    // and after the value are dropped, and a dot in a section name is an ordinary character.
    const char* ini =
        "; comment\r\n"
        "[TSetup]\r\n"
        "DataDir_Text = D:\\番組表\\ \r\n"
        "UseProxy_Checked=True\n"
        "[TSetup.DataList_Items]\r"
        "Count=2\r\n"
        "[dataset 0]\r\n"
        "count=3\r\n"
        "Area 0=True\r\n"
        "area 0=False\r\n";
    EXPECT_EQ(IniReadString(ini, "TSetup", "DataDir_Text", "-"), "D:\\番組表\\");
    EXPECT_EQ(IniReadString(ini, "tsetup", "useproxy_checked", "-"), "True");
    EXPECT_EQ(IniReadString(ini, "TSetup.DataList_Items", "Count", "-"), "2");
    EXPECT_EQ(IniReadString(ini, "DataSet 0", "Count", "-"), "3");
    EXPECT_EQ(IniReadString(ini, "DataSet 0", "Area 0", "-"), "True");  // the first one wins
    EXPECT_EQ(IniReadString(ini, "DataSet 1", "count", "-"), "-");
    EXPECT_EQ(IniReadString(ini, "TSetup", "Count", "-"), "-");  // keys belong to their section
    EXPECT_EQ(IniReadString("", "TSetup", "x", "d"), "d");
}

}  // namespace
}  // namespace kestrel
