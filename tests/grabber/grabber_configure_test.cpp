// --configure: the answers typed, the config they make.
#include "grabber/grabber_configure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kestrel {
namespace {

struct Dialogue {
    GrabberConfig config;
    std::string prompts;
};

Dialogue Answer(const std::string& answers, const GrabberConfig& current = {}) {
    std::FILE* in = ::fmemopen(const_cast<char*>(answers.data()), answers.size(), "r");
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    Dialogue d;
    d.config = AskGrabberConfig(current, in, out);
    std::fclose(in);
    std::fclose(out);
    d.prompts.assign(text, size);
    std::free(text);
    return d;
}

TEST(GrabberConfigure, TakesTheAnswers) {
    const Dialogue d = Answer("12, osaka  nawa\nhttp://site.test/\n5\n30\nproxy.test:8080\n");
    EXPECT_EQ(d.config.areas, (std::vector<std::string>{"tokyo", "osaka", "nawa"}));
    EXPECT_EQ(d.config.baseUrl, "http://site.test/");
    EXPECT_EQ(d.config.handOverWaitMs, 5);
    EXPECT_EQ(d.config.timeOutSeconds, 30);
    EXPECT_EQ(d.config.proxy, "proxy.test:8080");
    // The areas are listed with their numbers, codes and names.
    EXPECT_NE(d.prompts.find(" 12 tokyo     \xe6\x9d\xb1\xe4\xba\xac"), std::string::npos)
        << d.prompts;
    EXPECT_NE(d.prompts.find(" 46 nawa"), std::string::npos);
}

TEST(GrabberConfigure, EmptyAnswersKeepTheCurrentSettings) {
    GrabberConfig current;
    current.areas = {"hokk"};
    current.proxy = "p.test:1";
    current.kestrel = {{"RetryCount", "3"}};
    const Dialogue d = Answer("\n\n\n\n-\n", current);
    EXPECT_EQ(d.config.areas, current.areas);
    EXPECT_EQ(d.config.baseUrl, current.baseUrl);
    EXPECT_EQ(d.config.proxy, "");  // '-' clears it
    EXPECT_EQ(d.config.kestrel, current.kestrel);
    // No config yet, no answers at all: Tokyo and the defaults.
    const Dialogue none = Answer("");
    EXPECT_EQ(none.config.areas, std::vector<std::string>{"tokyo"});
    EXPECT_EQ(none.config.handOverWaitMs, 1000);
}

TEST(GrabberConfigure, ABadAnswerIsAskedAgain) {
    const Dialogue d =
        Answer("kyoto mars\nkyoto\nhttp://no-slash\nhttp://ok/\nlots\n9\n\nnoport\n\n");
    EXPECT_EQ(d.config.areas, std::vector<std::string>{"kyoto"});
    EXPECT_EQ(d.config.baseUrl, "http://ok/");
    EXPECT_EQ(d.config.handOverWaitMs, 9);
    EXPECT_EQ(d.config.proxy, "");
    EXPECT_NE(d.prompts.find("no such area in 'kyoto mars'"), std::string::npos);
    EXPECT_NE(d.prompts.find("the address ends in '/'"), std::string::npos);
    EXPECT_NE(d.prompts.find("a whole number from 0 to 60000"), std::string::npos);
    EXPECT_NE(d.prompts.find("host:port, or '-'"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
