/*
 * Drives whole runs of TFormDLL against an in-memory file system, a fixed clock and a view that
 * records what it is told. The fixture writes a host configuration and calls FormCreate; a test
 * then installs four callbacks with SetStages, in the order purge, download, parse, build, and
 * activates the form. What happened is read from `ran`, the view, the run state and the log text.
 * A test may still replace the configuration after FormCreate, because activation reads it.
 */
#include "app/form_dll.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "base/error.h"
#include "run/host_config.h"
#include "support/fakes.h"
#include "support/recording_view.h"

namespace kestrel {
namespace {

using testing::RecordingView;

class FormDllTest : public ::testing::Test {
  protected:
    FormDllTest() {
        clock.value = EncodeDate(2005, 1, 6) + EncodeTime(7, 30);
        fs.files[kHostConfigFile] =
            "[TSetup.DataList_Items]\r\nCount=2\r\n[DataSet 0]\r\n[DataSet 1]\r\n";
        form.FormCreate();
    }

    // The path keeps its ".." because the fake files are looked up by the exact text the form
    // uses, the same spelling as State().DataDir.
    std::string Log() { return fs.files["C:\\Host\\Plugin\\..\\olm.log"]; }
    // Passes an exception on to the application's handler, so that a failed run leaves its error
    // line in the log and the test can go on to check it.
    void Activate() {
        try {
            form.FormActivate();
        } catch (const std::exception& e) {
            Application::instance().handleException(e);
        }
    }

    testing::MemoryFileSystem fs;
    testing::FixedClock clock;
    testing::FixedProcess proc;
    testing::MapRegistry reg;
    // Declared after the fakes it points to and before the form, so the services are in place
    // while the form is built and outlast it.
    platform::ScopedServices scope{
        {.fs = &fs, .clock = &clock, .registry = &reg, .process = &proc}};
    RecordingView view;
    TFormDLL form{view};
    std::vector<std::string> ran;
};

TEST_F(FormDllTest, FirstActivationRunsTheStagesWithTheirTextsAndCloses) {
    form.SetStages({[&](RunContext&) { ran.push_back("purge"); },
                    [&](RunContext&) { ran.push_back("download"); },
                    [&](RunContext&) { ran.push_back("parse"); },
                    [&](RunContext&) { ran.push_back("build"); }});
    Activate();
    EXPECT_EQ(ran, (std::vector<std::string>{"purge", "download", "parse", "build"}));
    // The purge stage has no title or progress step of its own. The other three report 0, 50 and
    // 100, and the closing text leaves the position at 100.
    EXPECT_EQ(view.events, (std::vector<std::string>{
                               "repaint", "status 番組表をダウンロード中", "progress 0",
                               "status 番組表を解析中", "progress 50", "status 番組表を作成中",
                               "progress 100", "status 終了処理中", "close"}));
    EXPECT_EQ(form.State().DataSetCount, 2);
    EXPECT_EQ(form.State().DataDir, "C:\\Host\\Plugin\\..");
    EXPECT_EQ(Log(),
              "--- START ---\t2005-01-06 07:30:00\r\nVersion 1.0.9.0\r\n"
              "ケストレルプラグイン\r\n");
    for (RunButton b : {RunButton::Play, RunButton::Pause, RunButton::Skip, RunButton::Stop}) {
        EXPECT_FALSE(view.enabled[b]);
    }
}

TEST_F(FormDllTest, LaterActivationsStartNoSecondRun) {
    int runs = 0;
    form.SetStages(
        {[&](RunContext&) { ++runs; }, [](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}});
    Activate();
    Activate();
    EXPECT_EQ(runs, 1);
    // One close as well as one run: the second activation does not reach the end-of-run steps
    // either.
    EXPECT_EQ(view.closes, 1);
}

TEST_F(FormDllTest, StoppedRunPassesEveryStageAndDeletesTheFetchedPages) {
    fs.files["D:\\Cache\\tokyo\\kestrel010601tb.htm"] = "page";
    fs.files["D:\\Cache\\tokyo\\kestrel010602tb.htm"] = "page";
    fs.files["D:\\Cache\\tokyo\\kestrel010603tb.htm"] = "kept: not fetched in this run";
    form.SetStages({[&](RunContext&) { ran.push_back("purge"); },
                    [&](RunContext& f) {
                        // The missing page stands between two existing ones, so the last page is
                        // deleted only if a failed deletion does not end the clean-up.
                        f.State().FetchedPages = {"D:\\Cache\\tokyo\\kestrel010601tb.htm",
                                                  "D:\\Cache\\tokyo\\missing.htm",
                                                  "D:\\Cache\\tokyo\\kestrel010602tb.htm"};
                        f.State().StopFlag = true;
                    },
                    [&](RunContext&) { ran.push_back("parse"); },
                    [&](RunContext&) { ran.push_back("build"); }});
    Activate();
    // "download" is absent because that callback sets the stop flag instead of adding its name.
    // The later stages are still called after a stop; cutting their work short is left to them.
    EXPECT_EQ(ran, (std::vector<std::string>{"purge", "parse", "build"}));
    EXPECT_EQ(view.statusText, "終了処理中");
    EXPECT_EQ(view.position, 100);
    EXPECT_FALSE(fs.fileExists("D:\\Cache\\tokyo\\kestrel010601tb.htm"));
    EXPECT_FALSE(fs.fileExists("D:\\Cache\\tokyo\\kestrel010602tb.htm"));
    EXPECT_TRUE(fs.fileExists("D:\\Cache\\tokyo\\kestrel010603tb.htm"));
}

TEST_F(FormDllTest, RunThatIsNotStoppedDeletesNothing) {
    fs.files["D:\\p.htm"] = "page";
    form.SetStages({[](RunContext&) {},
                    [](RunContext& f) { f.State().FetchedPages = {"D:\\p.htm"}; },
                    [](RunContext&) {}, [](RunContext&) {}});
    Activate();
    // A fetched page alone is no reason to delete: StopFlag has to be set too, and it is false
    // here.
    EXPECT_TRUE(fs.fileExists("D:\\p.htm"));
}

TEST_F(FormDllTest, FlagsAreClearedWhenThePipelineStarts) {
    form.State().StopFlag = true;
    form.State().SkipFlag = true;
    // Both start as true, so a first stage that never ran could not pass for one that saw cleared
    // flags.
    bool stopSeen = true, skipSeen = true;
    form.SetStages({[&](RunContext& f) {
                        stopSeen = f.State().StopFlag;
                        skipSeen = f.State().SkipFlag;
                    },
                    [](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}});
    Activate();
    EXPECT_FALSE(stopSeen);
    EXPECT_FALSE(skipSeen);
}

TEST_F(FormDllTest, ExceptionInParseEndsTheRunLogsOneErrorLineAndCloses) {
    fs.files["D:\\p.htm"] = "page";
    form.SetStages({[](RunContext&) {},
                    [](RunContext& f) {
                        f.State().FetchedPages = {"D:\\p.htm"};
                        // A stop and a fetched page together would have the page deleted at the
                        // end of the run. The page surviving therefore shows that the exception
                        // skipped that step.
                        f.State().StopFlag = true;
                    },
                    [](RunContext&) { throw KestrelError("時刻に変換できない値が渡されました"); },
                    [&](RunContext&) { ran.push_back("build"); }});
    Activate();
    // The exception passes over the build stage, yet the window is still closed and the buttons
    // are disabled.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.statusText, "番組表を解析中");
    EXPECT_TRUE(fs.fileExists("D:\\p.htm"));  // the end-of-run step did not run
    EXPECT_NE(Log().find("olm.log: 時刻に変換できない値が渡されました (C.ERROR)\r\n"),
              std::string::npos);
    for (RunButton b : {RunButton::Play, RunButton::Pause, RunButton::Skip, RunButton::Stop}) {
        EXPECT_FALSE(view.enabled[b]);
    }
}

TEST_F(FormDllTest, ProxyChoiceReachesTheRunState) {
    fs.files[kHostConfigFile] =
        "[TSetup]\r\nUseProxy_Checked=True\r\nProxyServerAddress_Text=127.0.0.1\r\n"
        "ProxyServerPort_Text=8888\r\nDataDir_Text=D:\\TV\\\r\n";
    form.SetStages(
        {[](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}});
    Activate();
    EXPECT_EQ(form.State().ProxyHost, "127.0.0.1");
    EXPECT_EQ(form.State().ProxyPort, "8888");
    EXPECT_EQ(form.State().DataDir, "D:\\TV");
    EXPECT_EQ(form.State().DataSetCount, 0);
}

TEST_F(FormDllTest, DataSetCountGoesNoFurtherThanTheLastDataSetSection) {
    struct Case {
        const char* sections;
        const char* count;
        int dataSets;
        const char* line;  // logged after the product line, or none
    };
    // The result is the smaller of Count and the highest section number plus one, and a line is
    // logged only when Count was cut. Count=9 with a highest section of 4 gives 5 and a line;
    // Count=1 with sections 0 and 1 stays 1 without one.
    const Case cases[] = {
        {"[DataSet 0]\r\n[DataSet 1]\r\n", "2147483647", 2,
         "データセット数を2に制限(Count=2147483647)\r\n"},
        {"[DataSet 0]\r\n[DataSet 1]\r\n", "2", 2, ""},
        {"[DataSet 0]\r\n[DataSet 1]\r\n", "1", 1, ""},
        {"", "3", 0, "データセット数を0に制限(Count=3)\r\n"},
        // The highest section counts; the ones between may be missing.
        {"[dataset 4]\r\n[DataSet 0]\r\n", "9", 5, "データセット数を5に制限(Count=9)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count + std::string(" ") + c.sections);
        // Clears the previous case's log too, since the whole log text is compared below.
        fs.files.clear();
        fs.files[kHostConfigFile] =
            std::string("[TSetup.DataList_Items]\r\nCount=") + c.count + "\r\n" + c.sections;
        RecordingView v;
        TFormDLL f{v};
        f.SetStages(
            {[](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}, [](RunContext&) {}});
        f.FormCreate();
        // Called without the Activate helper, so an exception fails the test instead of becoming a
        // log line.
        f.FormActivate();
        EXPECT_EQ(f.State().DataSetCount, c.dataSets);
        EXPECT_EQ(Log(), std::string("--- START ---\t2005-01-06 07:30:00\r\nVersion 1.0.9.0\r\n"
                                     "ケストレルプラグイン\r\n") +
                             c.line);
    }
}

}  // namespace
}  // namespace kestrel
