#include "platform/temp_folder.h"

#include <random>
#include <vector>

#include "base/sjis.h"
#include "platform/services.h"

namespace kestrel::platform {

std::string GetTempFolder() { return Trim(Proc().systemTempPath()); }

std::string CreateTempSubfolder(const std::string& prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    const std::string temp = GetTempFolder();
    // The folder is made, not looked for first: of two runs that draw the same name, one fails
    // to make it and draws again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
        if (Fs().createFolder(temp + name)) return temp + name + "\\";
        if (!Fs().folderExists(temp)) break;
    }
    return {};
}

bool RemoveFolderTree(const std::string& folder) {
    std::string path = folder;
    if (!EndsWithPathDelimiter(path)) path += '\\';
    std::vector<DirEntry> entries;
    if (!Fs().listFolder(path, entries)) return false;
    bool removed = true;
    for (const DirEntry& e : entries) {
        // A link is removed as a file, whatever it points to: what is outside stays.
        const std::string entry = path + e.name;
        if (!Fs().removeFile(entry) &&
            !((e.attributes & kAttrDirectory) && RemoveFolderTree(entry))) {
            removed = false;
        }
    }
    return Fs().removeFolder(path) && removed;
}

}  // namespace kestrel::platform
