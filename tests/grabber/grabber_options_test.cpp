// The grabber's command line: what the XMLTV grabber conventions ask, and nothing else.
#include "grabber/grabber_options.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using Mode = GrabberOptions::Mode;

// Each row is parsed on its own and all six fields are compared, so an option that disturbs a
// field it doesn't own fails here too.
TEST(GrabberOptions, TakesTheConventionsOptions) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        std::string config, output;
        // Without their options days is -1 and offset 0. A given --days is at least 1, so -1 can't
        // be mistaken for a request, while an offset may itself be negative, as in --offset=-1.
        int days, offset;
        bool quiet;
    };
    // Values come both as the next argument and after an equals sign: "--days", "2" gives 2 and
    // "--days=3" gives 3.
    const Case cases[] = {
        {{}, Mode::Grab, "", "", -1, 0, false},
        {{"--days", "2", "--offset", "1"}, Mode::Grab, "", "", 2, 1, false},
        {{"--days=3", "--offset=-1", "--quiet"}, Mode::Grab, "", "", 3, -1, true},
        {{"--config-file", "a.conf", "--output", "o.xml"},
         Mode::Grab,
         "a.conf",
         "o.xml",
         -1,
         0,
         false},
        {{"--configure", "--config-file=b.conf"}, Mode::Configure, "b.conf", "", -1, 0, false},
        {{"--list-channels", "--quiet"}, Mode::ListChannels, "", "", -1, 0, true},
        {{"--description"}, Mode::Description, "", "", -1, 0, false},
        {{"--version"}, Mode::Version, "", "", -1, 0, false},
        {{"--capabilities"}, Mode::Capabilities, "", "", -1, 0, false},
        {{"--preferredmethod"}, Mode::PreferredMethod, "", "", -1, 0, false},
        {{"--help"}, Mode::Help, "", "", -1, 0, false},
    };
    for (const Case& c : cases) {
        const GrabberOptions o = ParseGrabberOptions(c.args);
        // The rows share the checks below, so only the printed arguments tell which row failed.
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(o.mode, c.mode) << what;
        EXPECT_EQ(o.configFile, c.config) << what;
        EXPECT_EQ(o.output, c.output) << what;
        EXPECT_EQ(o.days, c.days) << what;
        EXPECT_EQ(o.offset, c.offset) << what;
        EXPECT_EQ(o.quiet, c.quiet) << what;
    }
}

// tv_validate_grabber checks that an unknown option fails: so does everything malformed.
TEST(GrabberOptions, RefusesWhatItDoesNotKnow) {
    // Beside unknown words, these rows cover missing or empty values, numbers out of range or with
    // trailing text ("2x"), a value given to a plain switch, and two modes at once.
    const std::vector<std::vector<std::string>> bad = {
        {"--ahdmegkeja"},
        {"days"},
        {"--days"},
        {"--days", "0"},
        {"--days", "two"},
        {"--days", "2x"},
        {"--offset", "1.5"},
        {"--offset", "99999"},
        {"--quiet=yes"},
        {"--output"},
        {"--output="},
        {"--config-file", ""},
        {"--configure", "--list-channels"},
        {"--version", "--description"},
        {"--preferredmethod=allatonce"},
        {"--preferredmethod", "--capabilities"},
    };
    // Another exception type fails as well as none.
    for (const auto& args : bad) {
        EXPECT_THROW(ParseGrabberOptions(args), GrabberUsageError)
            << ::testing::PrintToString(args);
    }
}

TEST(GrabberOptions, TheMessageSaysWhatIsWrong) {
    try {
        ParseGrabberOptions({"--days", "0"});
        // Reached only when nothing is thrown; without it, accepting 0 would pass unnoticed.
        FAIL();
    } catch (const GrabberUsageError& e) {
        // Compares the characters, not the pointers.
        EXPECT_STREQ(e.what(), "--days needs a whole number of at least 1, not '0'");
    }
}

}  // namespace
}  // namespace kestrel
