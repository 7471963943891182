/*
 * Holds the dialogue for the settings and, in a second step, for the channels. Both steps print
 * through an Asker, which shows the present value in brackets and reads one line as the answer. An
 * empty answer keeps that value, and once the input has ended each further question gets an empty
 * answer, so the dialogue runs to its end instead of waiting. The loops that repeat a question
 * after a bad answer check for that end themselves. The caller lists the channels between the two
 * steps, because the areas and the address from the first decide what can be listed.
 */
#include "grabber/grabber_configure.h"

#include <algorithm>
#include <string>

#include "base/area_table.h"
#include "base/sjis.h"
#include "grabber/grabber_areas.h"

namespace kestrel {

namespace {

// Neither stream is closed here; both belong to the caller. ended_ belongs to the object, so a
// second Asker on the same input finds the end for itself.
class Asker {
  public:
    Asker(std::FILE* in, std::FILE* prompt) : in_(in), prompt_(prompt) {}

    // The answer, trimmed; empty at the end of the input.
    std::string ask(const std::string& question, const std::string& current) {
        std::fprintf(prompt_, "%s [%s]: ", question.c_str(), current.c_str());
        // The question has no newline at its end, so without the flush it could stay in the buffer
        // while the program waits for the answer.
        std::fflush(prompt_);
        if (ended_) {
            std::fputc('\n', prompt_);
            return {};
        }
        std::string line;
        // An int, so that EOF stays distinct from each byte that can be read.
        int c;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') line += static_cast<char>(c);
        // Text before the end of the input still counts as an answer, even with no newline after
        // it; only the questions after it are skipped. The newline stands in for the one the user
        // did not type.
        if (c == EOF) {
            ended_ = true;
            std::fputc('\n', prompt_);
        }
        return Trim(line);
    }
    bool ended() const { return ended_; }
    void say(const std::string& text) { std::fprintf(prompt_, "%s\n", text.c_str()); }

  private:
    std::FILE* in_;
    std::FILE* prompt_;
    bool ended_ = false;
};

// Codes or numbers separated by blanks or commas; empty when one of them is no area.
std::vector<std::string> AreasOf(const std::string& answer) {
    // "13, 14 tokyo" gives tokyo and kanagawa: the blank after the comma makes an empty word,
    // which is passed over, and the second tokyo is already there. One unknown word empties the
    // whole answer, so that the question is put again rather than half of it taken.
    std::vector<std::string> areas;
    std::string word;
    const auto take = [&] {
        if (word.empty()) return true;
        const int a = FindArea(word);
        word.clear();
        if (a < 0) return false;
        if (std::find(areas.begin(), areas.end(), AreaCodes[a]) == areas.end()) {
            areas.push_back(AreaCodes[a]);
        }
        return true;
    };
    // The added blank closes the last word, which would otherwise not be taken.
    for (char c : answer + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!take()) return {};
        } else {
            word += c;
        }
    }
    return areas;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// By JIS number, three to a line: "13 tokyo    Tokyo".
void ListAreas(Asker& asker) {
    asker.say("Areas of the listing site (prefecture number, code, name):");
    std::string line;
    for (int n = 1; n <= kAreaCount; ++n) {
        const int a = AreaOfJisNumber(n);
        char cell[64];
        std::snprintf(cell, sizeof cell, "  %02d %-8s %-9s ", n, AreaCodes[a], AreaEnglishName(a));
        line += cell;
        // 47 areas make 15 full lines and a last one of two, which the second condition prints.
        if (n % 3 == 0 || n == kAreaCount) {
            asker.say(TrimRight(line));
            line.clear();
        }
    }
}

int AskNumber(Asker& asker, const std::string& question, int current, int highest) {
    for (;;) {
        const std::string answer = asker.ask(question, std::to_string(current));
        if (answer.empty()) return current;
        const int n = StrToIntDef(answer, -1);
        if (n >= 0 && n <= highest) return n;
        asker.say("  a whole number from 0 to " + std::to_string(highest));
        // A bad answer that was also the last input cannot be asked again, so the present value
        // stays.
        if (asker.ended()) return current;
    }
}

}  // namespace

GrabberConfig AskGrabberConfig(const GrabberConfig& current, std::FILE* in, std::FILE* prompt) {
    GrabberConfig c = current;
    // Gives a new config something to offer in the brackets, and ensures that pressing Enter does
    // not leave it without an area.
    if (c.areas.empty()) c.areas = {"tokyo"};
    Asker asker(in, prompt);
    ListAreas(asker);
    for (;;) {
        const std::string answer = asker.ask(
            "Areas to grab, numbers or codes separated by blanks or commas", Joined(c.areas));
        if (answer.empty()) break;
        std::vector<std::string> areas = AreasOf(answer);
        if (!areas.empty()) {
            c.areas = std::move(areas);
            break;
        }
        asker.say("  no such area in '" + answer + "'");
        if (asker.ended()) break;
    }
    for (;;) {
        const std::string answer = asker.ask("Listing site's base address", c.baseUrl);
        if (answer.empty()) break;
        const std::string url = NormalisedBaseUrl(answer);
        if (!url.empty()) {
            c.baseUrl = url;
            break;
        }
        asker.say("  an http:// or https:// address");
        if (asker.ended()) break;
    }
    c.handOverWaitMs =
        AskNumber(asker, "Wait after each page is handed over, in ms", c.handOverWaitMs, 60000);
    c.timeOutSeconds =
        AskNumber(asker, "Idle time-out of a page, in seconds (0: none)", c.timeOutSeconds, 3600);
    for (;;) {
        const std::string answer = asker.ask("Proxy as host:port ('-' for none)", c.proxy);
        if (answer.empty()) break;
        // An empty answer already means "keep", so dropping a proxy needs a sign of its own.
        if (answer == "-") {
            c.proxy.clear();
            break;
        }
        if (answer.find(':') != std::string::npos) {
            c.proxy = answer;
            break;
        }
        asker.say("  host:port, or '-'");
        if (asker.ended()) break;
    }
    return c;
}

std::vector<ChannelChoice> AskGrabberChannels(const std::vector<ListedChannel>& listed,
                                              const GrabberConfig& config, std::FILE* in,
                                              std::FILE* prompt) {
    // The config's earlier choice for an id, or end() when it has no line for it.
    const auto before = [&](const std::string& id) {
        return std::find_if(config.channels.begin(), config.channels.end(),
                            [&](const ChannelChoice& c) { return c.id == id; });
    };
    const auto chosenArea = [&](const std::string& code) {
        return std::find(config.areas.begin(), config.areas.end(), code) != config.areas.end();
    };
    Asker asker(in, prompt);
    std::vector<ChannelChoice> choices;
    // Once "all" or "none" is given, it settles the remaining channels of the later areas too,
    // over any choice the config had for them.
    enum class Rest { Ask, All, None } rest = Rest::Ask;
    std::string area;
    for (const ListedChannel& channel : listed) {
        if (!chosenArea(channel.area)) continue;
        // The heading is printed whenever the area changes, so the list has to come area by area.
        if (channel.area != area) {
            area = channel.area;
            const int a = AreaIndexOf(area);
            asker.say(std::string("Channels of ") + AreaEnglishName(a) + ":");
        }
        const auto old = before(channel.id);
        // What the brackets offer and what an empty answer keeps: yes for a channel the config
        // does not name.
        bool wanted = old == config.channels.end() || old->wanted;
        if (rest != Rest::Ask) {
            wanted = rest == Rest::All;
        } else {
            const std::string question = "  Grab " + channel.name + " (" +
                                         (channel.number.empty() ? "" : channel.number + "ch, ") +
                                         channel.id + ")? yes, no, all or none";
            for (;;) {
                const std::string answer = asker.ask(question, wanted ? "yes" : "no");
                if (answer.empty()) break;
                if (SameTextAscii(answer, "yes") || SameTextAscii(answer, "y")) {
                    wanted = true;
                } else if (SameTextAscii(answer, "no") || SameTextAscii(answer, "n")) {
                    wanted = false;
                } else if (SameTextAscii(answer, "all") || SameTextAscii(answer, "a")) {
                    wanted = true;
                    rest = Rest::All;
                } else if (SameTextAscii(answer, "none")) {
                    // There is no short form, because "n" is already "no".
                    wanted = false;
                    rest = Rest::None;
                } else {
                    asker.say("    yes, no, all or none");
                    if (asker.ended()) break;
                    // Only an answer that was not understood asks again; the understood ones go on
                    // to the break below.
                    continue;
                }
                break;
            }
        }
        // An id listed more than once gets a single entry, with the choice made the first time.
        if (std::none_of(choices.begin(), choices.end(),
                         [&](const ChannelChoice& c) { return c.id == channel.id; })) {
            // Refused channels are stored as well. Were they left out, answering "none" could give
            // an empty list, which ChannelSelection takes as every channel.
            choices.push_back({channel.id, wanted});
        }
    }
    // Keeps the earlier lines for channels that were not listed this time, for example when an
    // area's page could not be read. Lines of areas no longer chosen are dropped here.
    for (const ChannelChoice& c : config.channels) {
        const bool asked = std::any_of(choices.begin(), choices.end(),
                                       [&](const ChannelChoice& o) { return o.id == c.id; });
        if (!asked && chosenArea(AreaOfChannelId(c.id))) choices.push_back(c);
    }
    return choices;
}

}  // namespace kestrel
