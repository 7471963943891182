#include "download/fetch_plan.h"

#include "base/sjis.h"
#include "platform/services.h"

namespace kestrel {

TDateTime WindowStartOf(TDateTime today) {
    const TDateTime day = DateOf(today);
    return day - DayOfWeek(day);
}

std::string PageAddress(const std::string& baseUrl, const std::string& code, TDateTime day,
                        const std::string& slot) {
    return baseUrl + code + "/table/" + FormatMmdd(day) + slot + "tb.htm";
}

std::string CacheFolder(const std::string& dataDir, const std::string& code) {
    return dataDir + "\\Cache\\" + code;
}

std::string CacheFileName(TDateTime day, const std::string& slot) {
    return "kestrel" + FormatMmdd(day) + slot + "tb.htm";
}

std::string CachePath(const std::string& dataDir, const std::string& code, TDateTime day,
                      const std::string& slot) {
    return CacheFolder(dataDir, code) + "\\" + CacheFileName(day, slot);
}

bool CreateFolders(const std::string& path) {
    auto& fs = platform::Fs();
    if (path.empty() || fs.folderExists(path)) return true;
    // Windows takes '/' as it takes '\\' in a folder a user gave ("Z:/TV/番組表").
    const auto cut = LastFolderDelimiter(path);
    if (cut != std::string::npos && cut > 0) {
        const std::string parent = path.substr(0, cut);
        // "C:" and "\\server" are no folders to create; a name may end in the byte of '\\' (表).
        const auto last = LastFolderDelimiter(parent);
        if (parent.back() != ':' && !(last != std::string::npos && last + 1 == parent.size())) {
            CreateFolders(parent);
        }
    }
    fs.createFolder(path);
    return fs.folderExists(path);
}

}  // namespace kestrel
