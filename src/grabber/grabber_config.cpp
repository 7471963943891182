#include "grabber/grabber_config.h"

#include <algorithm>

#include "base/area_table.h"
#include "base/sjis.h"
#include "grabber/grabber_areas.h"

namespace kestrel {

namespace {

constexpr const char* kChannelIdEnd = ".kestrel";

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

int Number(const std::string& key, const std::string& value, int line, int highest) {
    const int n = StrToIntDef(value, -1);
    if (n < 0 || n > highest) {
        throw GrabberConfigError(LineText(line) + key + " needs a whole number from 0 to " +
                                 std::to_string(highest) + ", not '" + value + "'");
    }
    return n;
}

bool StartsWithAscii(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && SameTextAscii(text.substr(0, start.size()), start);
}

void Choose(std::vector<ChannelChoice>& channels, ChannelChoice choice) {
    auto it = std::find_if(channels.begin(), channels.end(),
                           [&](const ChannelChoice& c) { return c.id == choice.id; });
    if (it == channels.end()) {
        channels.push_back(std::move(choice));
    } else {
        it->wanted = choice.wanted;  // the last line for an id counts
    }
}

}  // namespace

std::string NormalisedBaseUrl(const std::string& address) {
    const std::string a = Trim(address);
    const size_t scheme = StartsWithAscii(a, "http://")    ? 7
                          : StartsWithAscii(a, "https://") ? 8
                                                           : 0;
    if (scheme == 0 || a.size() == scheme) return {};
    for (char c : a) {
        if (static_cast<unsigned char>(c) <= ' ') return {};
    }
    return a.back() == '/' ? a : a + "/";
}

bool IsChannelId(const std::string& id) {
    const size_t end = std::string(kChannelIdEnd).size();
    if (id.size() < 9 + end + 1 || id[8] != '.' || id.compare(id.size() - end, end, kChannelIdEnd))
        return false;
    for (size_t i = 0; i < 8; ++i) {
        const char c = id[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return AreaIndexOf(AreaOfChannelId(id)) >= 0;
}

std::string AreaOfChannelId(const std::string& id) {
    const size_t end = std::string(kChannelIdEnd).size();
    if (id.size() < 9 + end) return {};
    return id.substr(9, id.size() - 9 - end);
}

ChannelSelection::ChannelSelection(const GrabberConfig& config) : all_(config.channels.empty()) {
    for (const ChannelChoice& c : config.channels) {
        if (c.wanted) ids_.insert(c.id);
    }
}

GrabberConfig ParseGrabberConfig(const std::string& text) {
    GrabberConfig c;
    bool areasGiven = false;
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string raw = Trim(text.substr(start, end - start));
        start = end + 1;
        if (raw.empty() || raw[0] == '#') continue;
        // "channel!<id>" is the one line without '='.
        const size_t sep = raw.find_first_of("=!");
        const std::string key = sep == std::string::npos ? "" : Trim(raw.substr(0, sep));
        if (sep == std::string::npos || (raw[sep] == '!' && key != "channel")) {
            throw GrabberConfigError(LineText(line) + "no key=value");
        }
        const std::string value = Trim(raw.substr(sep + 1));
        if (key == "area") {
            const int a = FindArea(value);
            if (a < 0) throw GrabberConfigError(LineText(line) + "no area '" + value + "'");
            if (!areasGiven) c.areas.clear();
            areasGiven = true;
            if (std::find(c.areas.begin(), c.areas.end(), AreaCodes[a]) == c.areas.end()) {
                c.areas.push_back(AreaCodes[a]);
            }
        } else if (key == "channel") {
            if (!IsChannelId(value)) {
                throw GrabberConfigError(LineText(line) + "no channel id '" + value + "'");
            }
            Choose(c.channels, {value, raw[sep] == '='});
        } else if (key == "base-url") {
            c.baseUrl = NormalisedBaseUrl(value);
            if (c.baseUrl.empty()) {
                throw GrabberConfigError(LineText(line) +
                                         "base-url needs an http:// or https:// address, not '" +
                                         value + "'");
            }
        } else if (key == "hand-over-wait-ms") {
            c.handOverWaitMs = Number(key, value, line, 60000);
        } else if (key == "timeout") {
            c.timeOutSeconds = Number(key, value, line, 3600);
        } else if (key == "proxy") {
            if (!value.empty() && value.find(':') == std::string::npos) {
                throw GrabberConfigError(LineText(line) + "proxy needs host:port");
            }
            c.proxy = value;
        } else if (key.rfind("kestrel.", 0) == 0 && key.size() > 8) {
            c.kestrel.emplace_back(key.substr(8), value);
        } else {
            throw GrabberConfigError(LineText(line) + "unknown key '" + key + "'");
        }
    }
    return c;
}

std::string GrabberConfigText(const GrabberConfig& c) {
    std::string text = "# tv_grab_jp_kestrel configuration (tv_grab_jp_kestrel --configure)\n";
    for (const std::string& area : c.areas) text += "area=" + area + "\n";
    text += "base-url=" + c.baseUrl + "\n";
    text += "hand-over-wait-ms=" + std::to_string(c.handOverWaitMs) + "\n";
    text += "timeout=" + std::to_string(c.timeOutSeconds) + "\n";
    text += "proxy=" + c.proxy + "\n";
    for (const auto& [key, value] : c.kestrel) text += "kestrel." + key + "=" + value + "\n";
    for (const ChannelChoice& channel : c.channels) {
        text += std::string(channel.wanted ? "channel=" : "channel!") + channel.id + "\n";
    }
    return text;
}

std::string GrabberHostConfig(const GrabberConfig& c, const std::string& dataDir) {
    const auto line = [](const std::string& key, const std::string& value) {
        return key + "=" + value + "\r\n";
    };
    std::string ini = "[TSetup]\r\n" + line("DataDir_Text", dataDir);
    const size_t colon = c.proxy.rfind(':');
    if (c.proxy.empty()) {
        ini += line("UseProxy_Checked", "False");
    } else {
        ini += line("UseProxy_Checked", "True") + line("UseIEProxy_Checked", "False") +
               line("ProxyServerAddress_Text", c.proxy.substr(0, colon)) +
               line("ProxyServerPort_Text", c.proxy.substr(colon + 1));
    }
    ini += line("NotExistsDLL_Checked", "False") +
           line("TimeOut_Text", std::to_string(c.timeOutSeconds));
    ini += "[TSetup.DataList_Items]\r\n" + line("Count", "1");
    ini += "[DataSet 0]\r\n" + line("count", std::to_string(kAreaCount));
    for (const std::string& code : c.areas) {
        ini += line("Area " + std::to_string(AreaIndexOf(code)), "True");
    }
    ini += "[Kestrel]\r\n" + line("ListingBaseUrl", c.baseUrl) +
           line("HandOverWaitMs", std::to_string(c.handOverWaitMs));
    for (const auto& [key, value] : c.kestrel) ini += line(key, value);
    return ini;
}

}  // namespace kestrel
