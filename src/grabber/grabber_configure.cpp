#include "grabber/grabber_configure.h"

#include <string>

#include "base/area_table.h"
#include "base/cp932.h"
#include "base/sjis.h"

namespace kestrel {

namespace {

class Asker {
  public:
    Asker(std::FILE* in, std::FILE* prompt) : in_(in), prompt_(prompt) {}

    // The answer, trimmed; empty at the end of the input.
    std::string ask(const std::string& question, const std::string& current) {
        std::fprintf(prompt_, "%s [%s]: ", question.c_str(), current.c_str());
        std::fflush(prompt_);
        std::string line;
        int c;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') line += static_cast<char>(c);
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
    std::vector<std::string> areas;
    std::string word;
    const auto take = [&] {
        if (word.empty()) return true;
        const int a = FindArea(word);
        word.clear();
        if (a < 0) return false;
        areas.push_back(AreaCodes[a]);
        return true;
    };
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

void ListAreas(Asker& asker) {
    asker.say("Areas of the listing site:");
    std::string line;
    for (int a = 0; a < kAreaCount; ++a) {
        char cell[64];
        const std::string name = Cp932ToUtf8(AreaNames[a]);
        std::snprintf(cell, sizeof cell, "%3d %-9s %s", a, AreaCodes[a], name.c_str());
        // A name of three characters takes six columns, as one of two letters takes four.
        line += cell + std::string(12 - 2 * (name.size() / 3), ' ');
        if (a % 4 == 3 || a == kAreaCount - 1) {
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
        if (asker.ended()) return current;
    }
}

}  // namespace

GrabberConfig AskGrabberConfig(const GrabberConfig& current, std::FILE* in, std::FILE* prompt) {
    GrabberConfig c = current;
    if (c.areas.empty()) c.areas = {"tokyo"};
    Asker asker(in, prompt);
    ListAreas(asker);
    for (;;) {
        const std::string answer = asker.ask(
            "Areas to grab, codes or numbers separated by blanks or commas", Joined(c.areas));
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
        if (answer.back() == '/') {
            c.baseUrl = answer;
            break;
        }
        asker.say("  the address ends in '/'");
        if (asker.ended()) break;
    }
    c.handOverWaitMs =
        AskNumber(asker, "Wait after each page is handed over, in ms", c.handOverWaitMs, 60000);
    c.timeOutSeconds =
        AskNumber(asker, "Idle time-out of a page, in seconds (0: none)", c.timeOutSeconds, 3600);
    for (;;) {
        const std::string answer = asker.ask("Proxy as host:port ('-' for none)", c.proxy);
        if (answer.empty()) break;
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

}  // namespace kestrel
