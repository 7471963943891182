// kestrel.exe under Wine with [Kestrel] Xmltv=True: the XMLTV document beside the data set file
// holds the data set's programmes (by channel, start, end and title) and passes the
// XMLTV project's own checks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "e2e/child_processes.h"
#include "e2e/xmltv_tools.h"
#include "merge/xmltv_document.h"
#include "merge/xmltv_markers.h"
#include "table/programme_table.h"
#include "table/table_settings.h"
#include "wine_session.h"

namespace {

using kestrel::testing::ListingSiteProcess;

// kestrel.exe fetches Tokyo from a site of its own with [Kestrel] Xmltv=<xmltv>.
void RunTokyo(wine::HostFolder& folder, ListingSiteProcess& site, const std::string& xmltv) {
    // The site must be up before olm.ini is written, because its base address goes into the file.
    // A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(site.start(folder.host()));
    // Replaces the minimal olm.ini from HostFolder. The stream is a temporary, so the file is
    // closed before the program starts.
    std::ofstream(folder.host() + "/olm.ini", std::ios::binary)
        << "[TSetup]\r\nDataDir_Text=\r\nTimeOut_Text=20\r\n"
           "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\ncount=47\r\nArea 12=True\r\n"
           "[Kestrel]\r\nListingBaseUrl="
        << site.base << "\r\nHandOverWaitMs=2\r\nXmltv=" << xmltv << "\r\n";
    const wine::Result run = wine::RunWine({"kestrel.exe"}, folder.plugin());
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

TEST(XmltvWineTest, TheDocumentHoldsTheRunsProgrammesOfTheDataSet) {
    const std::string problem = wine::SessionProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_TRUE(kestrel::testing::XmltvToolsInstalled())
        << "xmltv-util is missing: run scripts/setup";
    wine::HostFolder folder;
    // Declared after folder and therefore destroyed before it, while the directory it was started
    // with still exists.
    ListingSiteProcess site;
    ASSERT_NO_FATAL_FAILURE(RunTokyo(folder, site, "True"));
    const std::string xml = folder.host() + "/tvdata0.xml";
    ASSERT_TRUE(wine::FileExists(xml)) << wine::ReadFile(folder.logPath());
    EXPECT_FALSE(wine::FileExists(xml + ".$$$"));

    // The data set file is new, so all its programmes are this run's.
    std::map<std::string, std::string> fromDataSet, fromXml;
    kestrel::ProgrammeTable table(kestrel::MasTableSettings());
    table.SetPersistentFile(folder.host() + "/tvdata0.csv");
    table.Open();
    for (; !table.AtEnd(); table.MoveNext()) {
        const kestrel::ProgrammeRecord r = table.ReadRecord();
        const std::string start = kestrel::XmltvTime(r.start);
        // The end counts only when it is set and its formatted text sorts after the start;
        // otherwise the expected stop is empty. The comparison is between the strings as the
        // document would show them.
        const std::string stop = r.end != 0 && kestrel::XmltvTime(r.end) > start
                                     ? kestrel::XmltvTime(r.end)
                                     : std::string();
        kestrel::PageMarkerSet markers = 0;
        // A second record with the same channel and start would overwrite the first here, whereas
        // emplace below reports a repeated key in the document as a failure.
        fromDataSet[kestrel::XmltvChannelId("tokyo", r.channel) + " " + start] =
            stop + " " + kestrel::XmltvText(kestrel::TitleAndMarkers(r.title, markers));
    }
    table.Close();
    for (const std::string& p : kestrel::testing::Elements(wine::ReadFile(xml), "programme")) {
        const std::string key = kestrel::testing::Attribute(p, "channel") + " " +
                                kestrel::testing::Attribute(p, "start");
        EXPECT_TRUE(fromXml
                        .emplace(key, kestrel::testing::Attribute(p, "stop") + " " +
                                          kestrel::testing::Child(p, "title"))
                        .second)
            << key;
    }
    // Without this floor two empty maps would compare equal and the test would pass on nothing.
    ASSERT_GT(fromDataSet.size(), 1000u);  // a whole month of one area
    EXPECT_EQ(fromXml.size(), fromDataSet.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both maps.
    EXPECT_TRUE(fromXml == fromDataSet) << "the document's programmes differ from the data set's";

    const kestrel::testing::Shell valid =
        kestrel::testing::RunShell("tv_validate_file '" + xml + "'");
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
    // The order of the redirections matters: standard error first takes the place of the captured
    // output, then standard output is discarded. What is left in sorted.out is the tool's messages
    // alone, and there must be none.
    const kestrel::testing::Shell sorted = kestrel::testing::RunShell(
        "tv_sort --duplicate-error '" + xml + "' 2>&1 >/dev/null", false);
    EXPECT_EQ(sorted.exitCode, 0);
    EXPECT_EQ(sorted.out, "");
}

// Xmltv=Gzip: kestrel.exe (zlib linked in, no DLL beside it) writes the document compressed.
TEST(XmltvWineTest, GzipWritesTheCompressedDocument) {
    const std::string problem = wine::SessionProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_TRUE(kestrel::testing::XmltvToolsInstalled());
    wine::HostFolder folder;
    ListingSiteProcess site;
    ASSERT_NO_FATAL_FAILURE(RunTokyo(folder, site, "Gzip"));
    const std::string gz = folder.host() + "/tvdata0.xml.gz";
    ASSERT_TRUE(wine::FileExists(gz)) << wine::ReadFile(folder.logPath());
    // The compressed document takes the place of the plain one; both together would be an error.
    EXPECT_FALSE(wine::FileExists(folder.host() + "/tvdata0.xml"));
    // Unpacked inside the host folder, so it is deleted along with it.
    const std::string xml = folder.host() + "/unzipped.xml";
    ASSERT_EQ(kestrel::testing::RunShell("zcat '" + gz + "' > '" + xml + "'").exitCode, 0);
    const kestrel::testing::Shell valid =
        kestrel::testing::RunShell("tv_validate_file '" + xml + "'");
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
    // A document with hardly any programmes could still be valid, so the count is checked as well.
    EXPECT_GT(kestrel::testing::Elements(wine::ReadFile(xml), "programme").size(), 1000u);
}

}  // namespace
