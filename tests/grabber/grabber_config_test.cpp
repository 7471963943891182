// The grabber's config file, and the host configuration it becomes for the stages: read back
// through the stages' own reads.
#include "grabber/grabber_config.h"

#include <gtest/gtest.h>

#include "merge/xmltv_document.h"
#include "run/host_config.h"
#include "support/fakes.h"

namespace kestrel {
namespace {

// A round trip through the text form. The values differ from the defaults that the next test pins
// (5 against 1000 for the wait, 0 against 60 for the time-out), so a setting lost in writing or
// reading cannot pass by falling back to its default. The time-out of 0 is also the lowest value
// the parser takes.
TEST(GrabberConfig, ReadsWhatItWrites) {
    GrabberConfig c;
    c.areas = {"tokyo", "nawa"};
    c.baseUrl = "http://listing.test:81/tv/";
    c.handOverWaitMs = 5;
    c.timeOutSeconds = 0;
    c.proxy = "proxy.test:3128";
    c.kestrel = {{"RetryCount", "2"}};
    // One channel of each kind, because a wanted channel and a refused one are written with
    // different signs, '=' and '!'. The comparison is of whole lists, so their order has to
    // survive too.
    c.channels = {{XmltvChannelId("tokyo", "a"), true}, {XmltvChannelId("nawa", "b"), false}};
    const GrabberConfig back = ParseGrabberConfig(GrabberConfigText(c));
    EXPECT_EQ(back.areas, c.areas);
    EXPECT_EQ(back.baseUrl, c.baseUrl);
    EXPECT_EQ(back.handOverWaitMs, 5);
    EXPECT_EQ(back.timeOutSeconds, 0);
    EXPECT_EQ(back.proxy, c.proxy);
    EXPECT_EQ(back.kestrel, c.kestrel);
    EXPECT_EQ(back.channels, c.channels);
}

TEST(GrabberConfig, TakesCommentsBlanksNumbersAndDefaults) {
    // CR LF too; areas by JIS prefecture number, each once.
    const GrabberConfig c = ParseGrabberConfig(
        "# a comment\r\n\r\n  area = 13 \r\narea=osaka\r\narea=01\r\narea=tokyo\r\nproxy=\r\n");
    // The areas keep the order of their first mention, not that of their numbers. "13" and "tokyo"
    // are the same area, so the fourth area line adds nothing, and 01 comes out last as "hokk".
    EXPECT_EQ(c.areas, (std::vector<std::string>{"tokyo", "osaka", "hokk"}));
    EXPECT_EQ(c.baseUrl, "http://127.0.0.1:8642/");
    EXPECT_EQ(c.handOverWaitMs, 1000);
    EXPECT_EQ(c.timeOutSeconds, 60);
    EXPECT_EQ(c.proxy, "");
    EXPECT_TRUE(c.channels.empty());
}

// The slash is added only where it is missing, after a bare host as well as after a path. Spaces
// around the value go, and the scheme is recognised in capitals but kept as typed.
TEST(GrabberConfig, TakesABaseAddressWithoutItsSlash) {
    const struct {
        const char* line;
        const char* url;
    } cases[] = {
        {"base-url=http://site.test", "http://site.test/"},
        {"base-url=http://site.test/tv", "http://site.test/tv/"},
        {"base-url=https://site.test:8443/tv/", "https://site.test:8443/tv/"},
        {"base-url = HTTP://Site.test ", "HTTP://Site.test/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseGrabberConfig(c.line).baseUrl, c.url) << c.line;
}

// The ids are the document's; the last line for an id counts, and only channel= lines are
// grabbed once there is any channel line.
TEST(GrabberConfig, ChannelLinesChooseTheChannels) {
    const std::string a = XmltvChannelId("tokyo", "a"), b = XmltvChannelId("tokyo", "b"),
                      c = XmltvChannelId("nawa", "c"), d = XmltvChannelId("nawa", "d");
    // Spaces may stand before the key and around either sign. Here a is first taken and later
    // refused, b is first refused and later taken, and c is named once.
    const GrabberConfig config =
        ParseGrabberConfig("area=tokyo\narea=nawa\nchannel=" + a + "\nchannel!" + b +
                           "\nchannel = " + c + "\n channel ! " + a + "\nchannel=" + b + "\n");
    // A repeated id changes its existing entry instead of adding another, so five channel lines
    // leave three entries, in the order in which the ids were first named.
    EXPECT_EQ(config.channels, (std::vector<ChannelChoice>{{a, false}, {b, true}, {c, true}}));
    const ChannelSelection chosen(config);
    EXPECT_FALSE(chosen.wants(a));
    EXPECT_TRUE(chosen.wants(b));
    EXPECT_TRUE(chosen.wants(c));
    EXPECT_FALSE(chosen.wants(d));  // not named: not grabbed

    const ChannelSelection every(ParseGrabberConfig("area=tokyo\n"));
    EXPECT_TRUE(every.wants(a));
    EXPECT_TRUE(every.wants(d));
    // A single refusal is enough to switch from grabbing everything to grabbing named channels
    // only: b is in no line here and is left out along with a.
    const ChannelSelection none(ParseGrabberConfig("area=tokyo\nchannel!" + a + "\n"));
    EXPECT_FALSE(none.wants(a));
    EXPECT_FALSE(none.wants(b));
}

// Each text is refused with an exact message, its line counted from 1. 60001 is one above the
// upper limit of the wait. A channel id needs lower-case hex digits and a known area, '!' is a
// separator for channel lines only, and "kestrel." needs a name after its dot.
TEST(GrabberConfig, NamesTheLineOfABadSetting) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"area=tokyo\narea=Tokyo\n", "line 2: no area 'Tokyo'"},
        {"area=48\n", "line 1: no area '48'"},
        {"area=0\n", "line 1: no area '0'"},
        {"colour=blue\n", "line 1: unknown key 'colour'"},
        {"just words\n", "line 1: no key=value"},
        {"timeout=-1\n", "line 1: timeout needs a whole number from 0 to 3600, not '-1'"},
        {"hand-over-wait-ms=60001\n",
         "line 1: hand-over-wait-ms needs a whole number from 0 to 60000, not '60001'"},
        {"base-url=ftp://x/\n",
         "line 1: base-url needs an http:// or https:// address, not 'ftp://x/'"},
        {"base-url=\n", "line 1: base-url needs an http:// or https:// address, not ''"},
        {"base-url=http://\n",
         "line 1: base-url needs an http:// or https:// address, not 'http://'"},
        {"base-url=http://a b/\n",
         "line 1: base-url needs an http:// or https:// address, not 'http://a b/'"},
        {"channel=tokyo\n", "line 1: no channel id 'tokyo'"},
        {"channel=0123abcd.mars.kestrel\n", "line 1: no channel id '0123abcd.mars.kestrel'"},
        {"channel=0123ABCD.tokyo.kestrel\n", "line 1: no channel id '0123ABCD.tokyo.kestrel'"},
        {"channel!\n", "line 1: no channel id ''"},
        {"area!tokyo\n", "line 1: no key=value"},
        {"proxy=proxyhost\n", "line 1: proxy needs host:port"},
        {"kestrel.=1\n", "line 1: unknown key 'kestrel.'"},
    };
    for (const auto& c : cases) {
        try {
            ParseGrabberConfig(c.text);
            // Reached only when the parser accepts the text, which must fail the case too. An
            // exception of another type is not caught here and fails the whole test.
            ADD_FAILURE() << c.text;
        } catch (const GrabberConfigError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// What the download stage reads from "..\olm.ini" is what the grabber's config says.
TEST(GrabberConfig, TheStagesReadTheGrabbersSettings) {
    GrabberConfig c;
    c.areas = {"nawa", "hokk"};
    c.baseUrl = "http://listing.test/";
    c.handOverWaitMs = 7;
    c.timeOutSeconds = 15;
    c.proxy = "proxy.test:3128";
    c.kestrel = {{"RetryCount", "2"}};
    testing::MemoryFileSystem fs;
    // The generated text is stored under the name the stages open, so the reads below go through
    // their usual path without touching a disk. fs is declared before the scope that points to it,
    // and so outlives it.
    fs.files[kHostConfigFile] = GrabberHostConfig(c, "\\home\\u\\.cache\\tv_grab_jp_kestrel");
    platform::ScopedServices scope({.fs = &fs});

    EXPECT_EQ(ReadDataSetCount(), 1);
    EXPECT_EQ(ReadDataSetSectionLimit(), 1);
    AreaFlags flags{};
    ReadDataSetAreas(0, flags);
    // Both areas share data set 0. "hokk" is table index 0 and "nawa" index 46; every other flag
    // must stay off, whatever order the config names the areas in.
    for (int a = 0; a < kAreaCount; ++a) EXPECT_EQ(flags[a], a == 0 || a == 46) << a;
    EXPECT_EQ(ReadListingBaseUrl(), "http://listing.test/");
    EXPECT_EQ(ReadHandOverWaitMs(), 7);
    EXPECT_EQ(ReadTimeOutSeconds(), 15);
    // Nothing in c sets these two switches, and both must read as off.
    EXPECT_FALSE(ReadOnlyMissing());
    EXPECT_FALSE(ReadXmltvOutput());
    // The single host:port setting has to arrive as two separate texts.
    const ProxyChoice proxy = SelectProxy();
    EXPECT_EQ(proxy.host, "proxy.test");
    EXPECT_EQ(proxy.port, "3128");
    EXPECT_EQ(ReadIni("Kestrel", "RetryCount", ""), "2");
    EXPECT_EQ(ReadSetup("DataDir_Text"), "\\home\\u\\.cache\\tv_grab_jp_kestrel");

    // The same file entry is replaced while the services stay in place, so this passes only if
    // SelectProxy reads the file again. Without a proxy in the config the host must come back
    // empty.
    c.proxy.clear();
    fs.files[kHostConfigFile] = GrabberHostConfig(c, "x");
    EXPECT_EQ(SelectProxy().host, "");
}

}  // namespace
}  // namespace kestrel
