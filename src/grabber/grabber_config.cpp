/*
 * Reads the settings text into a GrabberConfig, writes one back as text, and turns one into the
 * ini text for the stages. Parsing cuts each line at its first '=' or '!' and sends it through a
 * table of keys to a setter, which checks the value and raises an error with the line number. The
 * ini text relies on those checks and does not repeat them: known area codes, and a proxy that is
 * empty or has a colon. The form of a channel id is kept here too, for checking one and for taking
 * the area out of it.
 */
#include "grabber/grabber_config.h"

#include <algorithm>
#include <string_view>

#include "base/area_table.h"
#include "base/sjis.h"
#include "grabber/grabber_areas.h"

namespace kestrel {

namespace {

constexpr const char* kChannelIdEnd = ".kestrel";

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

// Text that is no number becomes -1 and so fails the same test as a negative one. 0 and highest
// itself are accepted.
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

// Keeps one entry for each id. A later line changes the choice but not the place, so the order
// stays that of the first mentions.
void Choose(std::vector<ChannelChoice>& channels, ChannelChoice choice) {
    auto it = std::find_if(channels.begin(), channels.end(),
                           [&](const ChannelChoice& c) { return c.id == choice.id; });
    if (it == channels.end()) {
        channels.push_back(std::move(choice));
    } else {
        it->wanted = choice.wanted;  // the last line for an id counts
    }
}

// A setting line: its key and value, trimmed, and its line number; wanted is false for the
// "channel!<id>" form.
struct Setting {
    // Key and value refer to strings of the parse loop that live for one line only, so a setter
    // has to copy what it keeps.
    const std::string& key;
    const std::string& value;
    int line;
    bool wanted;
};

// The config read so far, and whether an area line has replaced the default areas yet.
struct ConfigRead {
    GrabberConfig config;
    bool areasGiven = false;
};

// Stores the table's code and not the text given, so "area=13" and "area=tokyo" are the same area
// and the second one adds nothing.
void SetArea(ConfigRead& r, const Setting& s) {
    const int a = FindArea(s.value);
    if (a < 0) throw GrabberConfigError(LineText(s.line) + "no area '" + s.value + "'");
    std::vector<std::string>& areas = r.config.areas;
    if (!r.areasGiven) areas.clear();
    r.areasGiven = true;
    if (std::find(areas.begin(), areas.end(), AreaCodes[a]) == areas.end()) {
        areas.push_back(AreaCodes[a]);
    }
}

void SetChannel(ConfigRead& r, const Setting& s) {
    if (!IsChannelId(s.value)) {
        throw GrabberConfigError(LineText(s.line) + "no channel id '" + s.value + "'");
    }
    Choose(r.config.channels, {s.value, s.wanted});
}

void SetBaseUrl(ConfigRead& r, const Setting& s) {
    r.config.baseUrl = NormalisedBaseUrl(s.value);
    if (r.config.baseUrl.empty()) {
        throw GrabberConfigError(LineText(s.line) +
                                 "base-url needs an http:// or https:// address, not '" + s.value +
                                 "'");
    }
}

// An empty value is valid and means a direct connection; GrabberConfigText writes that line when
// no proxy is set. The colon is required because GrabberHostConfig splits host and port there.
void SetProxy(ConfigRead& r, const Setting& s) {
    if (!s.value.empty() && s.value.find(':') == std::string::npos) {
        throw GrabberConfigError(LineText(s.line) + "proxy needs host:port");
    }
    r.config.proxy = s.value;
}

// One key of the file and the function that checks and stores its value. A new key needs a row in
// kKeys, and a line in GrabberConfigText if it is to survive --configure.
struct KeyRule {
    const char* key;
    void (*set)(ConfigRead& read, const Setting& setting);
};

constexpr KeyRule kKeys[] = {
    {"area", SetArea},
    {"channel", SetChannel},
    {"base-url", SetBaseUrl},
    {"hand-over-wait-ms",
     [](ConfigRead& r, const Setting& s) {
         r.config.handOverWaitMs = Number(s.key, s.value, s.line, 60000);
     }},
    {"timeout",
     [](ConfigRead& r, const Setting& s) {
         r.config.timeOutSeconds = Number(s.key, s.value, s.line, 3600);
     }},
    {"proxy", SetProxy},
};

// "kestrel.<Key>": a [Kestrel] setting handed to the stages as it is.
constexpr std::string_view kKestrelKey = "kestrel.";

void Set(ConfigRead& r, const Setting& s) {
    for (const KeyRule& rule : kKeys) {
        if (s.key == rule.key) return rule.set(r, s);
    }
    // The rest of the key must not be empty: "kestrel." alone ends as an unknown key. These pairs
    // are neither checked nor merged, so a key given twice is handed on twice.
    if (s.key.rfind(kKestrelKey, 0) == 0 && s.key.size() > kKestrelKey.size()) {
        r.config.kestrel.emplace_back(s.key.substr(kKestrelKey.size()), s.value);
        return;
    }
    throw GrabberConfigError(LineText(s.line) + "unknown key '" + s.key + "'");
}

}  // namespace

std::string NormalisedBaseUrl(const std::string& address) {
    const std::string a = Trim(address);
    const size_t scheme = StartsWithAscii(a, "http://")    ? 7
                          : StartsWithAscii(a, "https://") ? 8
                                                           : 0;
    if (scheme == 0 || a.size() == scheme) return {};
    for (char c : a) {
        // A blank or control character inside the address would break the line-based texts it is
        // written to.
        if (static_cast<unsigned char>(c) <= ' ') return {};
    }
    return a.back() == '/' ? a : a + "/";
}

bool IsChannelId(const std::string& id) {
    // For "0a1b2c3d.tokyo.kestrel" the end is 8 long, so the shortest id allowed is 9 + 8 + 1 = 18
    // characters, with one left for the area. The digits must be lower case, since ids are
    // compared as plain text elsewhere.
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
    // Without this test the unsigned length below would wrap round for a short text. The 22
    // characters of "0a1b2c3d.tokyo.kestrel" give 22 - 9 - 8 = 5, "tokyo". The form is not checked
    // here; IsChannelId does that.
    if (id.size() < 9 + end) return {};
    return id.substr(9, id.size() - 9 - end);
}

// all_ depends on there being channel lines at all, not on wanted ones: a config with nothing but
// "channel!" lines selects no channel.
ChannelSelection::ChannelSelection(const GrabberConfig& config) : all_(config.channels.empty()) {
    for (const ChannelChoice& c : config.channels) {
        if (c.wanted) ids_.insert(c.id);
    }
}

GrabberConfig ParseGrabberConfig(const std::string& text) {
    ConfigRead read;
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
        // The first of the two signs decides, so a later '!' or '=' belongs to the value, as in
        // "kestrel.Key=a=b". Only the key "channel" may be followed by '!'.
        if (sep == std::string::npos || (raw[sep] == '!' && key != "channel")) {
            throw GrabberConfigError(LineText(line) + "no key=value");
        }
        const std::string value = Trim(raw.substr(sep + 1));
        Set(read, {key, value, line, raw[sep] == '='});
    }
    return read.config;
}

// Writes what ParseGrabberConfig reads back to the same settings. Comments of an earlier file are
// not part of the config and are not carried over.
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
    // Split at the last colon: "proxy:8080" gives "proxy" and "8080". With no proxy the position
    // is not used.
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
        // The number is the index in the area table, not the prefecture number the user may have
        // typed.
        ini += line("Area " + std::to_string(AreaIndexOf(code)), "True");
    }
    ini += "[Kestrel]\r\n" + line("ListingBaseUrl", c.baseUrl) +
           line("HandOverWaitMs", std::to_string(c.handOverWaitMs));
    for (const auto& [key, value] : c.kestrel) ini += line(key, value);
    return ini;
}

}  // namespace kestrel
