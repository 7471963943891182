// --configure: the answers typed, the config they make.
#include "grabber/grabber_configure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "merge/xmltv_document.h"

namespace kestrel {
namespace {

// What one talk leaves behind. Answer fills config and AnswerChannels fills channels; the other
// one stays at its default.
struct Dialogue {
    GrabberConfig config;
    std::vector<ChannelChoice> channels;
    std::string prompts;
};

// The dialogue's answers, given on its input; its prompts, as they were written.
template <typename Ask>
Dialogue Talk(const std::string& answers, Ask ask) {
    // The stream reads the string's own buffer, so answers must outlive it; mode "r" never writes,
    // which makes the cast harmless. When the text runs out, the dialogue sees end of file.
    std::FILE* in = ::fmemopen(const_cast<char*>(answers.data()), answers.size(), "r");
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    Dialogue d;
    ask(d, in, out);
    std::fclose(in);
    // open_memstream brings text and size up to date only on a flush or a close, so this must come
    // before they are read. The buffer then belongs to the caller, hence the free below.
    std::fclose(out);
    d.prompts.assign(text, size);
    std::free(text);
    return d;
}

// Without a second argument the dialogue starts from a default config, as on a first run.
Dialogue Answer(const std::string& answers, const GrabberConfig& current = {}) {
    return Talk(answers, [&](Dialogue& d, std::FILE* in, std::FILE* out) {
        d.config = AskGrabberConfig(current, in, out);
    });
}

Dialogue AnswerChannels(const std::string& answers, const std::vector<ListedChannel>& listed,
                        const GrabberConfig& config) {
    return Talk(answers, [&](Dialogue& d, std::FILE* in, std::FILE* out) {
        d.channels = AskGrabberChannels(listed, config, in, out);
    });
}

// One line answers one question, in a fixed order: areas, base address, hand-over wait, time-out,
// proxy. Areas may be parted by commas or any run of spaces; 13 is already Tokyo, so the closing
// "tokyo" is dropped as a duplicate.
TEST(GrabberConfigure, TakesTheAnswers) {
    const Dialogue d = Answer("13, osaka  47 tokyo\nhttp://site.test\n5\n30\nproxy.test:8080\n");
    EXPECT_EQ(d.config.areas, (std::vector<std::string>{"tokyo", "osaka", "nawa"}));
    EXPECT_EQ(d.config.baseUrl, "http://site.test/");  // the slash it lacked
    EXPECT_EQ(d.config.handOverWaitMs, 5);
    EXPECT_EQ(d.config.timeOutSeconds, 30);
    EXPECT_EQ(d.config.proxy, "proxy.test:8080");
    // The areas are listed by their prefecture numbers, with codes and names.
    EXPECT_NE(d.prompts.find("  01 hokk     Hokkaido    02 aomori   Aomori      03 iwate"),
              std::string::npos)
        << d.prompts;
    EXPECT_NE(d.prompts.find("  13 tokyo    Tokyo "), std::string::npos) << d.prompts;
    // The list has three areas to a row, so 46 and 47 make up the last one, and its final name is
    // followed by the line end without padding.
    EXPECT_NE(d.prompts.find("  47 nawa     Okinawa\n"), std::string::npos) << d.prompts;
}

TEST(GrabberConfigure, EmptyAnswersKeepTheCurrentSettings) {
    GrabberConfig current;
    current.areas = {"hokk"};
    current.proxy = "p.test:1";
    current.kestrel = {{"RetryCount", "3"}};
    // Four empty lines keep the first four settings. As an empty line would keep the proxy as
    // well, clearing it needs an answer of its own.
    const Dialogue d = Answer("\n\n\n\n-\n", current);
    EXPECT_EQ(d.config.areas, current.areas);
    EXPECT_EQ(d.config.baseUrl, current.baseUrl);
    EXPECT_EQ(d.config.proxy, "");  // '-' clears it
    EXPECT_EQ(d.config.kestrel, current.kestrel);
    // No config yet, no answers at all: Tokyo and the defaults.
    const Dialogue none = Answer("");
    // End of input counts as an empty answer to every question, so the dialogue ends instead of
    // asking for ever.
    EXPECT_EQ(none.config.areas, std::vector<std::string>{"tokyo"});
    EXPECT_EQ(none.config.handOverWaitMs, 1000);
}

TEST(GrabberConfigure, ABadAnswerIsAskedAgain) {
    const Dialogue d = Answer("kyoto mars\nkyoto\nftp://site/\nhttp://ok\nlots\n9\n\nnoport\n\n");
    EXPECT_EQ(d.config.areas, std::vector<std::string>{"kyoto"});
    EXPECT_EQ(d.config.baseUrl, "http://ok/");
    EXPECT_EQ(d.config.handOverWaitMs, 9);
    EXPECT_EQ(d.config.proxy, "");
    EXPECT_NE(d.prompts.find("no such area in 'kyoto mars'"), std::string::npos);
    EXPECT_NE(d.prompts.find("an http:// or https:// address"), std::string::npos);
    EXPECT_NE(d.prompts.find("a whole number from 0 to 60000"), std::string::npos);
    EXPECT_NE(d.prompts.find("host:port, or '-'"), std::string::npos);
}

// Two areas' channels; the config chose before for some of them.
class GrabberConfigureChannels : public ::testing::Test {
  protected:
    const std::string a = XmltvChannelId("tokyo", "A"), b = XmltvChannelId("tokyo", "B"),
                      c = XmltvChannelId("tokyo", "C"), d = XmltvChannelId("nawa", "D");
    const std::string unlisted = XmltvChannelId("tokyo", "X");   // no column on today's page
    const std::string elsewhere = XmltvChannelId("osaka", "Y");  // an area no longer chosen
    const std::vector<ListedChannel> listed = {{"tokyo", a, "A", "1"},
                                               {"tokyo", b, "B", ""},
                                               {"tokyo", c, "C", "8"},
                                               {"nawa", d, "D", ""}};
    // Only b has an earlier line among the listed channels, a refusal, so its default answer is no
    // and that of a, c and d is yes.
    GrabberConfig config() const {
        GrabberConfig g;
        g.areas = {"tokyo", "nawa"};
        g.channels = {{b, false}, {unlisted, true}, {elsewhere, true}};
        return g;
    }
};

// In the second case a is refused, b taken, c left to its default yes by the empty line, and d
// refused. "all" or "none" settles the channel being asked about and those after it, but not the
// ones before. Capitals are accepted. In the last case "maybe" uses up no channel: "n" still
// answers for a, and the others fall to their defaults when the input ends.
TEST_F(GrabberConfigureChannels, EachAnswerChoosesAndAllOrNoneAnswerForTheRest) {
    const struct {
        const char* answers;
        bool a, b, c, d;
    } cases[] = {
        {"", true, false, true, true},  // the choices before; a new channel is grabbed
        {"n\ny\n\nno\n", false, true, true, false},
        {"n\nall\n", false, true, true, true},
        {"YES\nnone\n", true, false, false, false},
        {"maybe\nn\n", false, false, true, true},  // asked again
    };
    for (const auto& t : cases) {
        const Dialogue got = AnswerChannels(t.answers, listed, config());
        // Listed channels come first, in listing order, then the kept line of the unlisted one,
        // which even "none" does not change. The osaka line is gone because its area is no longer
        // chosen.
        const std::vector<ChannelChoice> want = {
            {a, t.a}, {b, t.b}, {c, t.c}, {d, t.d}, {unlisted, true}};
        EXPECT_EQ(got.channels, want) << t.answers;
    }
}

TEST_F(GrabberConfigureChannels, AsksByAreaWithNumberAndId) {
    const Dialogue got = AnswerChannels("maybe\n", listed, config());
    // The bracket shows what an empty answer would mean, so it follows the earlier choices: yes
    // for A, which has none, and no for B.
    EXPECT_NE(got.prompts.find("Channels of Tokyo:\n  Grab A (1ch, " + a +
                               ")? yes, no, all or none [yes]: "),
              std::string::npos)
        << got.prompts;
    EXPECT_NE(got.prompts.find("    yes, no, all or none\n"), std::string::npos);
    // B has no channel number, so its prompt shows the id alone.
    EXPECT_NE(got.prompts.find("  Grab B (" + b + ")? yes, no, all or none [no]: "),
              std::string::npos);
    EXPECT_NE(got.prompts.find("Channels of Okinawa:\n"), std::string::npos);
}

// Pages that could not be read list nothing: the config's lines of its areas stay.
TEST_F(GrabberConfigureChannels, NothingListedKeepsTheLinesOfTheChosenAreas) {
    // With nothing listed no question is asked, but lines are still sorted out by area: both Tokyo
    // lines stay with their old choices and the osaka line goes.
    const Dialogue got = AnswerChannels("", {}, config());
    EXPECT_EQ(got.channels, (std::vector<ChannelChoice>{{b, false}, {unlisted, true}}));
}

}  // namespace
}  // namespace kestrel
