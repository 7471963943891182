/*
 * Checks how settings are read from the host's ini file, the registry and the program's path, and
 * what stands in for a value that is absent, malformed or out of range. The fixture puts in-memory
 * fakes behind the platform services, so a test sets up text or keys and then calls the reading
 * functions, which take their input from those services. Most tests are tables of cases, traced by
 * their input so that a failure names its row.
 */
#include "run/host_config.h"

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "version.h"

namespace kestrel {
namespace {

class HostConfigTest : public ::testing::Test {
  protected:
    // Replaces the whole file, so no key from an earlier case lingers.
    void SetIni(const std::string& text) { fs.files[kHostConfigFile] = text; }

    testing::MemoryFileSystem fs;
    testing::MapRegistry reg;
    testing::FixedProcess proc;
    // Declared after the fakes it points to: they are built before it and destroyed after it.
    platform::ScopedServices scope{{.fs = &fs, .registry = &reg, .process = &proc}};
};

TEST_F(HostConfigTest, DataDirDropsOneTrailingBackslash) {
    struct Case {
        const char* setting;
        const char* program;
        const char* dataDir;
    };
    // Only one backslash goes, so a setting ending in two keeps one. An empty setting gives the
    // program's folder followed by "\\..", left unresolved. For 番組表 a plain look at the last byte
    // would cut the final character in half.
    const Case cases[] = {
        {"D:\\TV\\", "C:\\Host\\Plugin\\kestrel.exe", "D:\\TV"},
        {"D:\\TV\\\\", "C:\\Host\\Plugin\\kestrel.exe", "D:\\TV\\"},
        {"D:\\TV", "C:\\Host\\Plugin\\kestrel.exe", "D:\\TV"},
        {"", "C:\\Host\\Plugin\\kestrel.exe", "C:\\Host\\Plugin\\.."},
        {"D:\\番組表", "C:\\Host\\Plugin\\kestrel.exe", "D:\\番組表"},  // 表 ends in 0x5C
        {"", "C:\\番組表\\Plugin\\kestrel.exe", "C:\\番組表\\Plugin\\.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(DataDirFrom(c.setting, c.program), c.dataDir);
    }
}

TEST_F(HostConfigTest, DataDirComesFromTheIniOrTheProgramFolder) {
    EXPECT_EQ(DetermineDataDir(), "C:\\Host\\Plugin\\..");  // no olm.ini at all
    // The value's own trailing backslash is followed by the line break, which must not become part
    // of the path.
    SetIni("[TSetup]\r\nDataDir_Text=E:\\Data\\\r\n");
    EXPECT_EQ(DetermineDataDir(), "E:\\Data");
}

TEST_F(HostConfigTest, ReadsTimeOutAndOnlyMissing) {
    struct Case {
        const char* ini;
        int timeOut;
        bool onlyMissing;
    };
    // Text that is no whole number, such as abc or 2.5, gives the default of 60, but 0 is a value
    // and is kept. The flag is true for the exact spelling True; true and TRUE both read as false.
    const Case cases[] = {
        {"", 60, false},
        {"[TSetup]\nTimeOut_Text=abc\n", 60, false},
        {"[TSetup]\nTimeOut_Text=30\nNotExistsDLL_Checked=True\n", 30, true},
        {"[TSetup]\nTimeOut_Text=0\nNotExistsDLL_Checked=true\n", 0, false},
        {"[TSetup]\nTimeOut_Text=2.5\nNotExistsDLL_Checked=TRUE\n", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetIni(c.ini);
        EXPECT_EQ(ReadTimeOutSeconds(), c.timeOut);
        EXPECT_EQ(ReadOnlyMissing(), c.onlyMissing);
    }
}

TEST_F(HostConfigTest, ReadsDataSetCountAndAreas) {
    SetIni(
        "[TSetup.DataList_Items]\r\nCount=2\r\n"
        "[DataSet 0]\r\ncount=3\r\nArea 0=True\r\nArea 1=False\r\nArea 2=True\r\nArea 3=True\r\n"
        "[DataSet 1]\r\ncount=60\r\nArea 46=True\r\nArea 47=True\r\nArea 5=true\r\n");
    EXPECT_EQ(ReadDataSetCount(), 2);

    // Flags 0 and 1 start as the opposite of what the section says, which shows that the call both
    // sets and clears them.
    AreaFlags flags;
    flags.fill(true);
    flags[0] = false;
    ReadDataSetAreas(0, flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(flags[2]);
    for (int i = 3; i < kAreaCount; ++i) EXPECT_TRUE(flags[i]) << i;  // beyond count: untouched

    // A count above 47 reads the 47 flags there are and writes nothing past them.
    flags.fill(true);
    // Within the count an area without a key is cleared, as 45 is here, whereas a flag beyond the
    // count keeps its value.
    ReadDataSetAreas(1, flags);
    EXPECT_TRUE(flags[46]);
    EXPECT_FALSE(flags[5]);  // only the exact "True" counts
    EXPECT_FALSE(flags[45]);

    flags.fill(true);
    ReadDataSetAreas(7, flags);  // no such section: count 0
    for (bool f : flags) EXPECT_TRUE(f);

    // A count that is no number reads as 0 data sets.
    SetIni("[TSetup.DataList_Items]\r\nCount=many\r\n");
    EXPECT_EQ(ReadDataSetCount(), 0);
}

TEST_F(HostConfigTest, DataSetSectionLimitIsOneMoreThanTheHighestDataSetSection) {
    struct Case {
        const char* ini;
        int limit;
    };
    // The limit is one past the highest number, whatever the order or gaps: sections 2 and 0 give
    // 3. It comes from the section headers and not from Count. 2147483647 is left out because one
    // more would overflow an int, so 2147483646 is the highest that counts. Headers inside a
    // comment or a value are ignored.
    const Case cases[] = {
        {"", 0},
        {"[TSetup.DataList_Items]\r\nCount=5\r\n", 0},
        {"[DataSet 0]\r\ncount=1\r\n", 1},
        {"[DataSet 2]\r\n[DataSet 0]\r\n", 3},
        {"[  dataset 7 ]\r\n", 8},  // trimmed, any letter case: ReadDataSetAreas(7) finds it
        // Names ReadDataSetAreas never asks for.
        {"[DataSet 03]\r\n[DataSet +4]\r\n[DataSet -1]\r\n[DataSet 5x]\r\n[DataSet]\r\n"
         "[DataSet  6]\r\n[DataSets 9]\r\n[DataSet 2147483647]\r\n",
         0},
        {"[DataSet 2147483646]\r\n", 2147483647},
        {"; [DataSet 9]\r\nArea=[DataSet 8]\r\n[DataSet 1]\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetIni(c.ini);
        EXPECT_EQ(ReadDataSetSectionLimit(), c.limit);
    }
    // No file at all, as opposed to the empty file of the first case.
    fs.files.clear();
    EXPECT_EQ(ReadDataSetSectionLimit(), 0);
}

TEST_F(HostConfigTest, KestrelSettingsHaveDefaults) {
    EXPECT_EQ(ReadListingBaseUrl(), "http://127.0.0.1:8642/");
    EXPECT_EQ(ReadHandOverWaitMs(), 1000);
    SetIni("[Kestrel]\nListingBaseUrl=http://127.0.0.1:9000/tv/\nHandOverWaitMs=20\n");
    EXPECT_EQ(ReadListingBaseUrl(), "http://127.0.0.1:9000/tv/");
    EXPECT_EQ(ReadHandOverWaitMs(), 20);
    // An endless wait would make the run endless.
    for (const char* v : {"60000", "60001", "2147483647"}) {
        // Values above 60000 are cut to it, and 60000 itself passes unchanged.
        SetIni(std::string("[Kestrel]\nHandOverWaitMs=") + v + "\n");
        EXPECT_EQ(ReadHandOverWaitMs(), 60000) << v;
    }
    // A negative wait falls back to the default of 1000 rather than being raised to 0.
    SetIni("[Kestrel]\nHandOverWaitMs=-5\n");
    EXPECT_EQ(ReadHandOverWaitMs(), 1000);
}

TEST_F(HostConfigTest, RetriesAndTheirFirstWaitHaveDefaultsAndBounds) {
    struct Case {
        const char* ini;
        int retries;
        int waitSeconds;
    };
    // Too large and unusable values are treated differently: 6 retries are cut to the maximum of
    // 5, while -1 or "two" give the default of 2. Zero is valid for both settings and means
    // neither default.
    const Case cases[] = {
        {"", 2, 10},
        {"[Kestrel]\nRetries=0\nRetryWaitSeconds=0\n", 0, 0},
        {"[Kestrel]\nRetries=3\nRetryWaitSeconds=30\n", 3, 30},
        {"[Kestrel]\nRetries=5\nRetryWaitSeconds=300\n", 5, 300},
        // More would make a dead site's run endless.
        {"[Kestrel]\nRetries=6\nRetryWaitSeconds=301\n", 5, 300},
        {"[Kestrel]\nRetries=2147483647\nRetryWaitSeconds=99999\n", 5, 300},
        {"[Kestrel]\nRetries=-1\nRetryWaitSeconds=-10\n", 2, 10},
        {"[Kestrel]\nRetries=two\nRetryWaitSeconds=1.5\n", 2, 10},
        {"[TSetup]\nRetries=0\nRetryWaitSeconds=1\n", 2, 10},  // only [Kestrel] counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetIni(c.ini);
        EXPECT_EQ(ReadRetries(), c.retries);
        EXPECT_EQ(ReadRetryWaitSeconds(), c.waitSeconds);
    }
}

TEST_F(HostConfigTest, ThePolitenessSettingsHaveDefaultsAndBounds) {
    struct Case {
        const char* ini;
        const char* agent;
        bool conditional;
        int refusalLimit;
    };
    // An empty UserAgent stays empty; only a missing key brings the default. A missing
    // ConditionalGet means true, yet a lower-case true reads as false. RefusalLimit keeps 0, turns
    // -1 into the default 12 and cuts 99999999 to 10000. The agent literal is split before C
    // because C is a hex digit and would otherwise join the escape \xa0.
    const Case cases[] = {
        {"", "Kestrel/" KESTREL_FILE_VERSION, true, 12},
        {"[Kestrel]\nUserAgent=\nConditionalGet=True\nRefusalLimit=0\n", "", true, 0},
        {"[Kestrel]\nUserAgent=MyRecorder/2 (home)\nConditionalGet=False\nRefusalLimit=3\n",
         "MyRecorder/2 (home)", false, 3},
        // A value can add no field of its own to a request, nor bytes that are no ASCII.
        {"[Kestrel]\nUserAgent=A\tB\x01\x7f\x82\xa0"
         "C\nConditionalGet=true\nRefusalLimit=-1\n",
         "ABC", false, 12},
        {"[Kestrel]\nRefusalLimit=99999999\n", "Kestrel/" KESTREL_FILE_VERSION, true, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetIni(c.ini);
        EXPECT_EQ(ReadUserAgent(), c.agent);
        EXPECT_EQ(ReadConditionalGet(), c.conditional);
        EXPECT_EQ(ReadRefusalLimit(), c.refusalLimit);
    }
}

TEST_F(HostConfigTest, SplitsBrowserProxyValues) {
    struct Case {
        const char* value;
        const char* server;
        const char* port;
        bool enabledKept;
    };
    // An http= entry wins wherever it stands in the list and in any letter case; its text up to
    // the semicolon is then split at the first colon. So "host:80:90" leaves "80:90" as the port.
    // Without a colon both parts are empty and the proxy is switched off.
    const Case cases[] = {
        {"hostA:8080", "hostA", "8080", true},
        {"ftp=hostF:21;http=hostB:8080;https=hostC:443", "hostB", "8080", true},
        {"HTTP=hostB:3128", "hostB", "3128", true},
        {"ftp=hostF:21", "ftp=hostF", "21", true},  // no http= entry: first colon
        {"http=hostB:8080", "hostB", "8080", true},
        {"hostA", "", "", false},  // no colon: direct
        {"", "", "", false},
        {"host:80:90", "host", "80:90", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TIESetting s;
        // Set beforehand because the rows check whether the split keeps Enabled or clears it.
        s.Enabled = true;
        SplitBrowserProxy(c.value, s);
        EXPECT_EQ(s.Server, c.server);
        EXPECT_EQ(s.Port, c.port);
        EXPECT_EQ(s.Enabled, c.enabledKept);
    }
}

TEST_F(HostConfigTest, ReadsBrowserProxyFromTheRegistry) {
    const std::string internet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    TIESetting s;
    ReadBrowserProxy(s);  // no keys at all
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Server, "");

    reg.strings[internet]["ProxyServer"] = "hostA:8080";
    // Enabled follows this value, but the server and port are filled in all the same, and
    // SelectProxy relies on them.
    reg.integers[internet]["ProxyEnable"] = 0;
    reg.strings["Software\\Microsoft\\Internet Explorer\\Main"]["Start Page"] = "http://x/";
    ReadBrowserProxy(s);
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Server, "hostA");
    EXPECT_EQ(s.Port, "8080");
    EXPECT_EQ(s.StartPage, "http://x/");
}

TEST_F(HostConfigTest, SelectsTheProxy) {
    const std::string internet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    reg.strings[internet]["ProxyServer"] = "ftp=f:21;http=browser:3128";
    reg.integers[internet]["ProxyEnable"] = 0;  // switched off in the browser: still used
    struct Case {
        const char* ini;
        const char* host;
        const char* port;
    };
    // UseProxy_Checked must be exactly True, otherwise host and port are empty even with an
    // address given. UseIEProxy_Checked then picks the browser's http= entry over the ini's own
    // address, whose surrounding blanks and tabs are trimmed.
    const Case cases[] = {
        {"", "", ""},
        {"[TSetup]\nUseProxy_Checked=true\nProxyServerAddress_Text=p\n", "", ""},
        {"[TSetup]\nUseProxy_Checked=True\nUseIEProxy_Checked=True\nProxyServerAddress_Text=p\n",
         "browser", "3128"},
        {"[TSetup]\nUseProxy_Checked=True\nUseIEProxy_Checked=False\n"
         "ProxyServerAddress_Text= proxy.example \nProxyServerPort_Text=\t8080\n",
         "proxy.example", "8080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetIni(c.ini);
        ProxyChoice p = SelectProxy();
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
    }
}

// Reading 30 and then 45 in one process shows that no value is cached between calls.
TEST_F(HostConfigTest, EveryReadSeesTheFileAsItIsNow) {
    SetIni("[TSetup]\nTimeOut_Text=30\n");
    EXPECT_EQ(ReadTimeOutSeconds(), 30);
    SetIni("[TSetup]\nTimeOut_Text=45\n");
    EXPECT_EQ(ReadTimeOutSeconds(), 45);
}

}  // namespace
}  // namespace kestrel
