// The native kestrel run as the host runs it, with [Kestrel] Xmltv=True: the XMLTV document
// beside each data set file passes the XMLTV project's checks and holds the data set's programmes.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <map>
#include <vector>

#include "base/page_markers.h"
#include "child_processes.h"
#include "merge/xmltv_document.h"
#include "merge/xmltv_markers.h"
#include "support/native_host.h"
#include "table/programme_table.h"
#include "table/table_settings.h"
#include "xmltv_tools.h"

namespace kestrel::testing {
namespace {

class XmltvE2eTest : public testing::NativeHostTest {
  protected:
    void SetUp() override {
        NativeHostTest::SetUp();
        ASSERT_TRUE(XmltvToolsInstalled()) << "xmltv-util is missing: run scripts/setup";
        ASSERT_TRUE(site.start(root.string()));
    }
    void TearDown() override {
        site.stop();
        NativeHostTest::TearDown();
    }
    ListingSiteProcess site;
};

// Data set 0 as the demo has it (Tokyo and Kanagawa), data set 1 Tokyo alone.
TEST_F(XmltvE2eTest, TheDocumentsValidateAndHoldTheDataSetsProgrammes) {
    WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() +
             "\r\nTimeOut_Text=20\r\n[TSetup.DataList_Items]\r\nCount=2\r\n[DataSet 0]\r\n"
             "count=47\r\nArea 12=True\r\nArea 13=True\r\n[DataSet 1]\r\ncount=47\r\n"
             "Area 12=True\r\n[Kestrel]\r\nListingBaseUrl=" +
             site.base + "\r\nHandOverWaitMs=1\r\nXmltv=True\r\n");
    ASSERT_EQ(RunKestrel(), 0) << output;
    // The XMLTV tools take seconds over a month of programmes: the four checks run side by side,
    // and beside the comparison below.
    const std::array<const char*, 2> names = {"tvdata0.xml", "tvdata1.xml"};
    std::vector<std::future<Shell>> valid, sorted;
    for (const char* name : names) {
        const std::string xml = (host() / name).string();
        valid.push_back(std::async(std::launch::async,
                                   [xml] { return RunShell("tv_validate_file '" + xml + "'"); }));
        sorted.push_back(std::async(std::launch::async, [xml] {
            return RunShell("tv_sort --duplicate-error '" + xml + "' 2>&1 >/dev/null", false);
        }));
    }

    // One area: the document's programmes are the data set's, by channel, start, stop, title.
    std::map<std::string, std::string> fromDataSet, fromXml;
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile((host() / "tvdata1.csv").string());
    t.Open();
    for (; !t.AtEnd(); t.MoveNext()) {
        const ProgrammeRecord r = t.ReadRecord();
        const std::string stop =
            r.end != 0 && XmltvTime(r.end) > XmltvTime(r.start) ? XmltvTime(r.end) : std::string();
        PageMarkerSet markers = 0;
        fromDataSet[XmltvChannelId("tokyo", r.channel) + " " + XmltvTime(r.start)] =
            stop + " " + XmltvText(TitleAndMarkers(r.title, markers));
    }
    t.Close();
    const std::string doc = ReadText((host() / "tvdata1.xml").string());
    for (const std::string& p : Elements(doc, "programme")) {
        const std::string key = Attribute(p, "channel") + " " + Attribute(p, "start");
        EXPECT_TRUE(fromXml.emplace(key, Attribute(p, "stop") + " " + Child(p, "title")).second)
            << key;
    }
    ASSERT_GT(fromXml.size(), 1000u);
    EXPECT_EQ(fromXml.size(), fromDataSet.size());
    int differences = 0;
    for (const auto& [key, value] : fromDataSet) {
        auto it = fromXml.find(key);
        if ((it == fromXml.end() || it->second != value) && ++differences <= 5) {
            ADD_FAILURE() << key << ": " << (it == fromXml.end() ? "(missing)" : it->second)
                          << " instead of " << value;
        }
    }
    EXPECT_EQ(differences, 0);
    // Both areas' channels are in the demo's document, each with its own ids.
    const std::string both = ReadText((host() / "tvdata0.xml").string());
    EXPECT_NE(both.find(".kanagawa.kestrel\""), std::string::npos);
    EXPECT_GT(Elements(both, "programme").size(), fromXml.size());

    for (size_t i = 0; i < names.size(); ++i) {
        const Shell v = valid[i].get();
        EXPECT_EQ(v.exitCode, 0) << names[i] << "\n" << v.out;
        const Shell s = sorted[i].get();
        EXPECT_EQ(s.exitCode, 0) << names[i];
        EXPECT_EQ(s.out, "") << names[i];  // no overlap in any channel either
    }
}

int Count(const std::string& doc, const std::string& what) {
    int n = 0;
    for (size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
    return n;
}

// The page markers of the titles become elements: each element as often as its marker is in the
// data set's titles, no marker left in a title, and the XMLTV tools find programmes by them.
TEST_F(XmltvE2eTest, PageMarkersBecomeElementsThatTheToolsFind) {
    WriteIni("[TSetup]\r\nDataDir_Text=" + host().string() +
             "\r\nTimeOut_Text=20\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\n"
             "count=47\r\nArea 12=True\r\n[Kestrel]\r\nListingBaseUrl=" +
             site.base + "\r\nHandOverWaitMs=1\r\nXmltv=True\r\n");
    ASSERT_EQ(RunKestrel(), 0) << output;
    std::array<int, kPageMarkerCount> markers{};
    ProgrammeTable t(MasTableSettings());
    t.SetPersistentFile((host() / "tvdata0.csv").string());
    t.Open();
    int records = 0, newsGenre = 0;
    for (; !t.AtEnd(); t.MoveNext(), ++records) {
        PageMarkerSet set = 0;
        TitleAndMarkers(t.ReadText("Title"), set);
        for (size_t m = 0; m < kPageMarkerCount; ++m) markers[m] += (set >> m) & 1;
        newsGenre += (set >> 6 & 1) | (set >> 7 & 1);  // weather or news: both DVB news genres
    }
    t.Close();
    const std::string xmlPath = (host() / "tvdata0.xml").string();
    const std::string doc = ReadText(xmlPath);
    ASSERT_EQ(Count(doc, "<programme "), records);
    for (const std::string& p : Elements(doc, "programme")) {
        const std::string title = Child(p, "title");
        for (std::string_view m : kPageMarkers) {
            EXPECT_EQ(title.find(XmltvText(std::string(m))), std::string::npos) << title;
        }
        EXPECT_EQ(Child(p, "desc").find(U8(u8"(～")), std::string::npos) << p;
    }
    // 文字 終 再 新 手話 二 天気 ニュース
    EXPECT_EQ(Count(doc, "<subtitles type=\"teletext\" />"), markers[0]);
    EXPECT_EQ(Count(doc, "<last-chance lang=\"ja\">"), markers[1]);
    EXPECT_EQ(Count(doc, "<previously-shown />"), markers[2]);
    EXPECT_EQ(Count(doc, "<premiere lang=\"ja\">"), markers[3]);
    EXPECT_EQ(Count(doc, "<new />"), markers[3]);
    EXPECT_EQ(Count(doc, "<subtitles type=\"deaf-signed\" />"), markers[4]);
    EXPECT_EQ(Count(doc, "<stereo>bilingual</stereo>"), markers[5]);
    EXPECT_EQ(Count(doc, "<category lang=\"en\">News/Weather report</category>"), markers[6]);
    EXPECT_EQ(Count(doc, "<category lang=\"en\">News / Current affairs</category>"), markers[7]);
    for (size_t m = 0; m < kPageMarkerCount; ++m) {
        if (m != 1) {
            EXPECT_GT(markers[m], 0) << m;  // the site never shows 【終】
        }
    }
    EXPECT_NE(doc.find("<display-name>1</display-name>"), std::string::npos);

    const Shell dtd =
        RunShell("xmllint --noout --dtdvalid /usr/share/xmltv/xmltv.dtd '" + xmlPath + "'");
    EXPECT_EQ(dtd.exitCode, 0) << dtd.out;
    struct Grep {
        std::string args;
        int found;
    };
    const Grep greps[] = {{"--category News", newsGenre},
                          {"--previously-shown ''", markers[2]},
                          {"--new", markers[3]}};
    for (const Grep& g : greps) {
        const Shell r = RunShell("tv_grep " + g.args + " '" + xmlPath + "'", false);
        EXPECT_EQ(r.exitCode, 0) << g.args;
        EXPECT_EQ(Count(r.out, "<programme "), g.found) << g.args;
    }
}

}  // namespace
}  // namespace kestrel::testing
