// The native kestrel run as the host runs it, with [Kestrel] Xmltv=True: the XMLTV document
// beside each data set file passes the XMLTV project's checks and holds the data set's programmes.
#include <gtest/gtest.h>

#include <map>

#include "build/xmltv_document.h"
#include "child_processes.h"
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
    for (const char* name : {"tvdata0.xml", "tvdata1.xml"}) {
        const std::string xml = (host() / name).string();
        const Shell valid = RunShell("tv_validate_file '" + xml + "'");
        EXPECT_EQ(valid.exitCode, 0) << name << "\n" << valid.out;
        const Shell sorted = RunShell("tv_sort --duplicate-error '" + xml + "' >/dev/null");
        EXPECT_EQ(sorted.exitCode, 0) << name;
        EXPECT_EQ(sorted.out, "") << name;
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
        fromDataSet[XmltvChannelId("tokyo", r.channel) + " " + XmltvTime(r.start)] =
            stop + " " + XmltvText(r.title);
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
}

}  // namespace
}  // namespace kestrel::testing
