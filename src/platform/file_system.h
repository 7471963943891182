// File system as the core sees it. Paths are Shift_JIS text with '\' separators, as on Windows;
// the native implementation turns them into POSIX paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace kestrel::platform {

// Attribute bits of a folder entry (the Windows values).
enum FileAttr : unsigned {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct DirEntry {
    std::string name;  // without folder
    unsigned attributes = 0;
    uint64_t size = 0;
    TDateTime modified = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool folderExists(const std::string& path) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    // Replaces `to` with `from` in one step; `to` is left intact when it fails.
    virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
    virtual bool createFolder(const std::string& path) = 0;  // one level
    // Entries of a folder ("." and ".." left out); false when the folder cannot be read.
    virtual bool listFolder(const std::string& folder, std::vector<DirEntry>& entries) = 0;
    virtual bool readFile(const std::string& path, std::string& data) = 0;
    // Creates or empties the file, writes data and closes it.
    virtual bool writeFile(const std::string& path, const std::string& data) = 0;
    // The same, with the data on disk before it returns (for a file that then replaces another).
    virtual bool writeFileDurable(const std::string& path, const std::string& data) = 0;
    // Opens for appending (creating it when missing), writes data, flushes and closes.
    virtual bool appendFile(const std::string& path, const std::string& data) = 0;
};

}  // namespace kestrel::platform
