// The whole native run against the local listing site: every programme the site shows for the
// area's window ends up in the data set file, with its channel, start, end and title.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "app/form_dll.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel::test {
namespace {

class PluginProcess : public platform::Process {
  public:
    PluginProcess(std::string exe, std::string temp)
        : exe_(std::move(exe)), temp_(std::move(temp)) {}
    std::string programFileName() override { return exe_; }
    std::string systemTempPath() override { return temp_; }

  private:
    std::string exe_, temp_;
};

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// channel, start, end, title ("yyyy-mm-dd hh:nn")
using Programme = std::tuple<std::string, std::string, std::string, std::string>;

std::set<Programme> TruthOf(const std::string& csv) {
    std::set<Programme> out;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // labels
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, ',');) f.push_back(part);
        if (f.size() == 5) out.insert({f[1], f[2], f[3], f[4]});
    }
    return out;
}

std::set<Programme> DataSetOf(const std::string& file) {
    TableSettings settings = MasTableSettings();
    settings.persistentFile = file;
    ProgrammeTable table(settings);
    table.Open();
    std::set<Programme> out;
    for (table.MoveFirst(); !table.AtEnd(); table.MoveNext()) {
        out.insert(
            {table.ReadText(table.Field("TVChannel")),
             FormatIsoDateTime(table.ReadDateTime(table.Field("StartDateTime"))).substr(0, 16),
             FormatIsoDateTime(table.ReadDateTime(table.Field("EndDateTime"))).substr(0, 16),
             table.ReadText(table.Field("Title"))});
    }
    table.SetPersistent(false);
    return out;
}

TEST(PipelineE2ETest, TheDataSetFileHoldsEveryProgrammeTheSiteShows) {
    TempFolder tmp;
    const std::string host = tmp.path() + "/host";
    std::filesystem::create_directories(host + "/Plugins");
    std::filesystem::create_directories(tmp.path() + "/temp");
    HostFolderFs fs(host + "/olm.ini");
    PluginProcess process(Backslashed(host + "/Plugins/kestrel.exe"), tmp.path() + "/temp/");
    platform::ScopedServices services([&] {
        platform::Services s;
        s.fs = &fs;
        s.process = &process;
        return s;
    }());

    ListingSiteProcess site;
    const std::string truthFile = tmp.path() + "/truth.csv";
    ASSERT_TRUE(site.start(tmp.path(), {},
                           {"--seed", "7", "--truth", truthFile, "--truth-areas", "tokyo"}));
    HostConfig config;
    config.set("TSetup", "DataDir_Text", host);
    config.set("TSetup.DataList_Items", "Count", "1");
    config.dataSet(0, {12});
    config.set("Kestrel", "ListingBaseUrl", site.base);
    config.set("Kestrel", "HandOverWaitMs", "1");
    WriteFile(host + "/olm.ini", config.text());

    RecordingView view;
    {
        TFormDLL form(view);
        form.FormCreate();
        form.FormActivate();
        EXPECT_EQ(form.State().FetchedPages.size(), 261u);
    }

    const std::set<Programme> truth = TruthOf(ReadFile(truthFile));
    const std::set<Programme> data = DataSetOf(host + "/tvdata0.csv");
    ASSERT_GT(truth.size(), 1000u);
    std::vector<Programme> missing, extra;
    std::set_difference(truth.begin(), truth.end(), data.begin(), data.end(),
                        std::back_inserter(missing));
    std::set_difference(data.begin(), data.end(), truth.begin(), truth.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << std::get<0>(missing[0])
                                 << " " << std::get<1>(missing[0]) << " " << std::get<2>(missing[0])
                                 << " " << std::get<3>(missing[0]);
    EXPECT_TRUE(extra.empty()) << extra.size() << " extra, first " << std::get<0>(extra[0]) << " "
                               << std::get<1>(extra[0]) << " " << std::get<2>(extra[0]) << " "
                               << std::get<3>(extra[0]);
}

}  // namespace
}  // namespace kestrel::test
