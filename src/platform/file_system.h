// File system as the core sees it. Paths are Shift_JIS text with '\' separators, as on Windows;
// the native implementation turns them into POSIX paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// A file read front to back in pieces, so a large file never has to sit in memory whole.
class FileReader {
  public:
    virtual ~FileReader() = default;
    // Up to `capacity` bytes into buffer; count is 0 at the end of the file. False when reading
    // fails.
    virtual bool read(char* buffer, size_t capacity, size_t& count) = 0;
};

// A file written front to back in pieces. Nothing is promised about its content until finish()
// has returned true; destroying an unfinished writer just closes the file.
// A durable writer's finish() also puts the data on disk (as writeFileDurable does).
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    virtual bool write(std::string_view data) = 0;
    // Writes out anything buffered, for a durable writer puts the data on disk (as
    // writeFileDurable does), and closes the file; false when any write failed.
    virtual bool finish() = 0;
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
    // An empty folder; false when it cannot be removed. File systems without folders of their
    // own (the tests') say false.
    virtual bool removeFolder(const std::string& path);
    // Entries of a folder ("." and ".." left out); false when the folder cannot be read.
    virtual bool listFolder(const std::string& folder, std::vector<DirEntry>& entries) = 0;
    virtual bool readFile(const std::string& path, std::string& data) = 0;
    // Creates or empties the file, writes data and closes it.
    virtual bool writeFile(const std::string& path, const std::string& data) = 0;
    // The same, with the data on disk before it returns (for a file that then replaces another).
    virtual bool writeFileDurable(const std::string& path, const std::string& data) = 0;
    // Opens for appending (creating it when missing), writes data, flushes and closes.
    virtual bool appendFile(const std::string& path, const std::string& data) = 0;
    // Gives the file the modification time `unixSeconds` (since 1970 UTC); false when it cannot.
    // File systems that keep no times (the tests' own) say false.
    virtual bool setModifiedTime(const std::string& path, int64_t unixSeconds);

    // Streaming access. The defaults go through readFile and writeFileDurable with the whole
    // file in memory; real file systems override them.
    // Opens the file for reading; nullptr when it cannot be opened.
    virtual std::unique_ptr<FileReader> openReader(const std::string& path);
    // Creates the file, or empties it when it exists; nullptr when it cannot be created.
    virtual std::unique_ptr<FileWriter> createDurableWriter(const std::string& path);
    // The same for a file that may be lost with the system (a page that can be fetched again):
    // finish() closes it without waiting for the disk.
    virtual std::unique_ptr<FileWriter> createWriter(const std::string& path);

    // The system's words for why this thread's last call that said false failed (for example
    // "File too large"), for messages that name the cause; empty when it is not known.
    virtual std::string failureText();
};

}  // namespace kestrel::platform
