/*
 * Turns text from the host's ini file, and the browser's proxy values from the registry, into
 * settings the run can use. The single-value readers go through ReadIni, which loads the whole
 * file on each call and falls back to the caller's default when it cannot be read. Nothing is
 * cached, so two calls may see different contents if the file changes between them. Bounded
 * numbers of the Kestrel section share ReadKestrelInteger; yes/no settings count as yes only when
 * the text is exactly "True".
 */
#include "run/host_config.h"

#include <climits>

#include "base/ini_text.h"
#include "base/sjis.h"
#include "platform/services.h"
#include "version.h"

namespace kestrel {

using platform::Fs;
using platform::Reg;

const char* const kHostConfigFile = "..\\olm.ini";

namespace {
const char* const kDefaultListingBaseUrl = "http://127.0.0.1:8642/";
constexpr int kDefaultHandOverWaitMs = 1000;
// A longer wait would only make the run look hung.
constexpr int kLongestHandOverWaitMs = 60000;
constexpr int kDefaultTimeOutSeconds = 60;
constexpr int kDefaultRetries = 2;
constexpr int kMostRetries = 5;
constexpr int kDefaultRetryWaitSeconds = 10;
// Doubled for the later tries, a longer first wait would only make the run look hung.
constexpr int kLongestRetryWaitSeconds = 300;
constexpr int kDefaultRefusalLimit = 12;
constexpr int kMostRefusalLimit = 10000;
const char* const kDefaultUserAgent = "Kestrel/" KESTREL_FILE_VERSION;
// What no ini value can be: tells a key that is missing from one that is empty.
const char* const kMissing = "\x01";

// A whole number from 0 to `most`; below 0 or not a number gives `def`, above `most` gives most.
int ReadKestrelInteger(const std::string& key, int def, int most) {
    // A missing key arrives as empty text and so gives def. With def 2 and most 5, "9" gives 5,
    // "-1" gives 2 and "0" stays 0.
    const int n = StrToIntDef(ReadIni("Kestrel", key, ""), def);
    if (n < 0) return def;
    return n > most ? most : n;
}
}  // namespace

std::string ReadIni(const std::string& section, const std::string& key, const std::string& def) {
    std::string text;
    if (!Fs().readFile(kHostConfigFile, text)) return def;
    return IniReadString(text, section, key, def);
}

int ReadIniInteger(const std::string& section, const std::string& key, int def) {
    return StrToIntDef(ReadIni(section, key, ""), def);
}

std::string ReadSetup(const std::string& key) { return ReadIni("TSetup", key, ""); }

int ReadDataSetCount() { return ReadIniInteger("TSetup.DataList_Items", "Count", 0); }

int ReadDataSetSectionLimit() {
    std::string text;
    if (!Fs().readFile(kHostConfigFile, text)) return 0;
    const std::string prefix = "DataSet ";
    int limit = 0;
    for (const std::string& name : IniSectionNames(text)) {
        // The name needs at least one character after the prefix; the prefix itself matches in
        // either letter case.
        if (name.size() <= prefix.size() || !SameTextAscii(name.substr(0, prefix.size()), prefix))
            continue;
        // Only the spelling ReadDataSetAreas asks for: "DataSet 03" is no data set 3.
        const int n = StrToIntDef(name.substr(prefix.size()), -1);
        // The INT_MAX test keeps n + 1 from overflowing. Gaps do not matter: sections 0 and 4
        // alone give a limit of 5.
        if (n >= 0 && n < INT_MAX && SameTextAscii(name, prefix + std::to_string(n)) &&
            n + 1 > limit) {
            limit = n + 1;
        }
    }
    return limit;
}

void ReadDataSetAreas(int number, AreaFlags& flags) {
    const std::string section = "DataSet " + std::to_string(number);
    const int count = ReadIniInteger(section, "count", 0);
    // The second bound keeps the index within the flags however large a count the file claims.
    for (int i = 0; i < count && i < kAreaCount; ++i) {
        // Below count the flag is written either way, so a missing key clears a flag that was set
        // before the call.
        flags[i] = ReadIni(section, "Area " + std::to_string(i), "False") == "True";
    }
}

std::string ReadListingBaseUrl() {
    std::string url = ReadIni("Kestrel", "ListingBaseUrl", "");
    // An empty value counts as missing here, unlike in ReadUserAgent.
    return url.empty() ? kDefaultListingBaseUrl : url;
}

int ReadHandOverWaitMs() {
    return ReadKestrelInteger("HandOverWaitMs", kDefaultHandOverWaitMs, kLongestHandOverWaitMs);
}

int ReadRetries() { return ReadKestrelInteger("Retries", kDefaultRetries, kMostRetries); }

int ReadRetryWaitSeconds() {
    return ReadKestrelInteger("RetryWaitSeconds", kDefaultRetryWaitSeconds,
                              kLongestRetryWaitSeconds);
}

int ReadTimeOutSeconds() {
    int s = StrToIntDef(ReadSetup("TimeOut_Text"), kDefaultTimeOutSeconds);
    // Zero passes through, as it stands for no time-out; only negative numbers fall back to the
    // default.
    return s < 0 ? kDefaultTimeOutSeconds : s;
}

bool ReadOnlyMissing() { return ReadSetup("NotExistsDLL_Checked") == "True"; }

std::string ReadUserAgent() {
    // The marker as default keeps a missing key apart from an empty value, which ReadIni with an
    // empty default could not do.
    const std::string value = ReadIni("Kestrel", "UserAgent", kMissing);
    if (value == kMissing) return kDefaultUserAgent;
    std::string kept;
    for (char c : value) {
        // Line breaks and other control characters drop out here. Bytes from 0x80 up fail one of
        // the two tests whether char is signed or not.
        if (c >= 0x20 && c <= 0x7E) kept += c;
    }
    return kept;
}

bool ReadConditionalGet() { return ReadIni("Kestrel", "ConditionalGet", "True") == "True"; }

int ReadRefusalLimit() {
    return ReadKestrelInteger("RefusalLimit", kDefaultRefusalLimit, kMostRefusalLimit);
}

std::string DataDirFrom(const std::string& setting, const std::string& programFileName) {
    // With no setting, a program at C:\host\plug\k.exe gives C:\host\plug\.. as the folder.
    std::string dir = setting.empty() ? ExtractFilePath(programFileName) + ".." : setting;
    if (EndsWithPathDelimiter(dir)) dir.pop_back();
    return dir;
}

std::string DetermineDataDir() {
    return DataDirFrom(ReadSetup("DataDir_Text"), platform::Proc().programFileName());
}

void SplitBrowserProxy(const std::string& proxyServer, TIESetting& setting) {
    std::string text = proxyServer;
    // The value may list one proxy per protocol: "http=a:80;https=b:81" gives server a and port
    // 80. Lower-casing ASCII keeps the length, so the position found also fits the original text.
    // Without "http=" the whole text is taken as host and port.
    auto http = LowerAscii(text).find("http=");
    if (http != std::string::npos) {
        text = text.substr(http + 5);
        auto semi = text.find(';');
        if (semi != std::string::npos) text.resize(semi);
    }
    auto colon = text.find(':');
    // Without a colon there is no port to take, so both fields are emptied and the proxy is marked
    // as off.
    if (colon == std::string::npos) {
        setting.Server.clear();
        setting.Port.clear();
        setting.Enabled = false;
        return;
    }
    setting.Server = text.substr(0, colon);
    setting.Port = text.substr(colon + 1);
}

void ReadBrowserProxy(TIESetting& setting) {
    const std::string internet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    // Reset first, so a missing registry key leaves no proxy from an earlier read. StartPage is
    // not reset and keeps its old value when its own key is missing.
    setting.Enabled = false;
    setting.Server.clear();
    setting.Port.clear();
    if (Reg().keyExists(internet)) {
        auto enable = Reg().readInteger(internet, "ProxyEnable");
        setting.Enabled = enable && *enable != 0;
        // Has to follow the line that sets Enabled, since the split turns it off again when the
        // text has no colon.
        SplitBrowserProxy(Reg().readString(internet, "ProxyServer").value_or(""), setting);
    }
    const std::string main = "Software\\Microsoft\\Internet Explorer\\Main";
    if (Reg().keyExists(main)) {
        setting.StartPage = Reg().readString(main, "Start Page").value_or("");
    }
}

ProxyChoice SelectProxy() {
    ProxyChoice choice;
    // Host and port both stay empty when no proxy is wanted.
    if (ReadSetup("UseProxy_Checked") != "True") return choice;
    // The browser's proxy takes precedence: the address and port typed into the setup are then not
    // read at all.
    if (ReadSetup("UseIEProxy_Checked") == "True") {
        TIESetting ie;
        ReadBrowserProxy(ie);
        choice.host = ie.Server;
        choice.port = ie.Port;
        return choice;
    }
    choice.host = Trim(ReadSetup("ProxyServerAddress_Text"));
    choice.port = Trim(ReadSetup("ProxyServerPort_Text"));
    return choice;
}

XmltvOutput ReadXmltvOutputKind() {
    const std::string value = ReadIni("Kestrel", "Xmltv", "");
    // Letter case counts: "true" or "gzip" gives Off.
    if (value == "True") return XmltvOutput::Plain;
    if (value == "Gzip") return XmltvOutput::Gzip;
    return XmltvOutput::Off;
}

bool ReadXmltvOutput() { return ReadXmltvOutputKind() != XmltvOutput::Off; }

bool ReadDropStale() { return ReadIni("Kestrel", "DropStale", "True") == "True"; }

}  // namespace kestrel
