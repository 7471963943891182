// An in-memory file system that records the writes, replaces and removals made, for tests of
// how a file is replaced; switches make single operations fail.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kestrel::testing {

class RecordingFileSystem : public platform::FileSystem {
  public:
    std::map<std::string, std::string> files;
    std::vector<std::string> log;       // "write <path>", "durable <path>", "replace <from> <to>"
    std::set<std::string> failCreate;   // paths that cannot be written
    std::set<std::string> failDurable;  // paths whose durable write fails
    bool failReplace = false;

    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    bool folderExists(const std::string&) override { return false; }
    bool removeFile(const std::string& path) override {
        log.push_back("remove " + path);
        return files.erase(path) > 0;
    }
    bool replaceFile(const std::string& from, const std::string& to) override {
        log.push_back("replace " + from + " " + to);
        if (failReplace || !files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool createFolder(const std::string&) override { return false; }
    bool listFolder(const std::string&, std::vector<platform::DirEntry>& entries) override {
        entries.clear();
        return false;
    }
    bool readFile(const std::string& path, std::string& data) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    }
    bool writeFile(const std::string& path, const std::string& data) override {
        log.push_back("write " + path);
        if (failCreate.count(path)) return false;
        files[path] = data;
        return true;
    }
    bool writeFileDurable(const std::string& path, const std::string& data) override {
        log.push_back("durable " + path);
        if (failCreate.count(path) || failDurable.count(path)) return false;
        files[path] = data;
        return true;
    }
    bool appendFile(const std::string& path, const std::string& data) override {
        files[path] += data;
        return true;
    }
};

}  // namespace kestrel::testing
