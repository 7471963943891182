#include "grabber/grabber_config.h"

#include "base/area_table.h"
#include "base/sjis.h"

namespace kestrel {

namespace {

int Number(const std::string& key, const std::string& value, int line, int highest) {
    const int n = StrToIntDef(value, -1);
    if (n < 0 || n > highest) {
        throw GrabberConfigError("line " + std::to_string(line) + ": " + key +
                                 " needs a whole number from 0 to " + std::to_string(highest) +
                                 ", not '" + value + "'");
    }
    return n;
}

}  // namespace

int FindArea(const std::string& codeOrNumber) {
    for (int a = 0; a < kAreaCount; ++a) {
        if (codeOrNumber == AreaCodes[a] || codeOrNumber == std::to_string(a)) return a;
    }
    return -1;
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
        const size_t eq = raw.find('=');
        if (eq == std::string::npos) {
            throw GrabberConfigError("line " + std::to_string(line) + ": no key=value");
        }
        const std::string key = Trim(raw.substr(0, eq));
        const std::string value = Trim(raw.substr(eq + 1));
        if (key == "area") {
            const int a = FindArea(value);
            if (a < 0) {
                throw GrabberConfigError("line " + std::to_string(line) + ": no area '" + value +
                                         "'");
            }
            if (!areasGiven) c.areas.clear();
            areasGiven = true;
            c.areas.push_back(AreaCodes[a]);
        } else if (key == "base-url") {
            if (value.empty() || value.back() != '/') {
                throw GrabberConfigError("line " + std::to_string(line) +
                                         ": base-url must end in '/'");
            }
            c.baseUrl = value;
        } else if (key == "hand-over-wait-ms") {
            c.handOverWaitMs = Number(key, value, line, 60000);
        } else if (key == "timeout") {
            c.timeOutSeconds = Number(key, value, line, 3600);
        } else if (key == "proxy") {
            if (!value.empty() && value.find(':') == std::string::npos) {
                throw GrabberConfigError("line " + std::to_string(line) +
                                         ": proxy needs host:port");
            }
            c.proxy = value;
        } else if (key.rfind("kestrel.", 0) == 0 && key.size() > 8) {
            c.kestrel.emplace_back(key.substr(8), value);
        } else {
            throw GrabberConfigError("line " + std::to_string(line) + ": unknown key '" + key +
                                     "'");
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
        ini += line("Area " + std::to_string(FindArea(code)), "True");
    }
    ini += "[Kestrel]\r\n" + line("ListingBaseUrl", c.baseUrl) +
           line("HandOverWaitMs", std::to_string(c.handOverWaitMs));
    for (const auto& [key, value] : c.kestrel) ini += line(key, value);
    return ini;
}

}  // namespace kestrel
