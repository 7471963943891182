// Reads of the host scheduler's configuration file "..\olm.ini" (relative to the current folder).
// Every value is read when needed: the file is read anew for each value.
#pragma once

#include <string>

#include "base/area_table.h"

namespace kestrel {

extern const char* const kHostConfigFile;  // "..\olm.ini"

std::string ReadIni(const std::string& section, const std::string& key, const std::string& def);
int ReadIniInteger(const std::string& section, const std::string& key, int def);

std::string ReadSetup(const std::string& key);
int ReadDataSetCount();
// One more than the highest n with a "[DataSet n]" section; 0 when there is none. Data sets from
// there on have no areas.
int ReadDataSetSectionLimit();
// Sets Flags[i] for i below the data set's "count" (and below 47); the rest stay as they were.
void ReadDataSetAreas(int number, AreaFlags& flags);

// The plug-in's own settings in section [Kestrel].
std::string ReadListingBaseUrl();
// The pause after each hand-over and between looks for a free worker: 0 to 60000 ms.
int ReadHandOverWaitMs();
// How often a page that failed for a passing reason is tried again: 0 to 5, default 2.
int ReadRetries();
// The wait before the first try again, in seconds (it doubles for each further one): 0 to 300,
// default 10.
int ReadRetryWaitSeconds();
// "TimeOut_Text" in seconds: not a whole number or missing gives 60; 0 means no time-out.
int ReadTimeOutSeconds();
bool ReadOnlyMissing();
// [Kestrel] UserAgent: missing gives "Kestrel/<version>", empty sends none. Only printable ASCII
// is kept, so the value cannot add fields of its own to a request.
std::string ReadUserAgent();
// [Kestrel] ConditionalGet: cached pages are asked for only if they changed; missing or exactly
// "True" is yes.
bool ReadConditionalGet();
// [Kestrel] RefusalLimit: after this many pages in a row refused (403, 429, 503), no further
// page is asked in the run; 0 to 10000, default 12, 0 for no limit.
int ReadRefusalLimit();

// DataDir_Text, or the program's folder + "..", with one trailing '\' removed.
std::string DataDirFrom(const std::string& setting, const std::string& programFileName);
std::string DetermineDataDir();

struct TIESetting {
    bool Enabled = false;
    std::string Server;
    std::string Port;
    std::string StartPage;
};

// The browser's "ProxyServer" value split into host and port.
void SplitBrowserProxy(const std::string& proxyServer, TIESetting& setting);
void ReadBrowserProxy(TIESetting& setting);

struct ProxyChoice {
    std::string host;
    std::string port;
};
ProxyChoice SelectProxy();

// [Kestrel] Xmltv: exactly "True" writes each data set's XMLTV document beside its file, exactly
// "Gzip" writes it gzip-compressed; anything else writes none.
enum class XmltvOutput { Off, Plain, Gzip };
XmltvOutput ReadXmltvOutputKind();
bool ReadXmltvOutput();  // a document of either kind
// [Kestrel] DropStale: records the site no longer lists leave the data set files; missing or
// exactly "True" is yes.
bool ReadDropStale();

}  // namespace kestrel
