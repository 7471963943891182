// In-memory file system and a dispatcher that counts pumps, for the parse tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kestrel::testing_parse {

class MemoryFileSystem : public platform::FileSystem {
  public:
    std::map<std::string, std::string> files;
    std::set<std::string> unwritable;  // paths whose writes fail
    int writesBeforeFailure = -1;      // fail every write after this many (-1: never)
    std::vector<std::string> removed;

    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    bool folderExists(const std::string&) override { return true; }
    bool removeFile(const std::string& path) override {
        removed.push_back(path);
        return files.erase(path) > 0;
    }
    bool replaceFile(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return false;
        files[to] = it->second;
        files.erase(from);
        return true;
    }
    bool createFolder(const std::string&) override { return true; }
    bool listFolder(const std::string&, std::vector<platform::DirEntry>&) override { return false; }
    bool readFile(const std::string& path, std::string& data) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    }
    bool writeFile(const std::string& path, const std::string& data) override {
        if (unwritable.count(path)) return false;
        if (writesBeforeFailure == 0) return false;
        if (writesBeforeFailure > 0) --writesBeforeFailure;
        files[path] = data;
        return true;
    }
    bool writeFileDurable(const std::string& path, const std::string& data) override {
        return writeFile(path, data);
    }
    bool appendFile(const std::string& path, const std::string& data) override {
        if (unwritable.count(path)) return false;
        files[path] += data;
        return true;
    }
};

class CountingDispatcher : public platform::Dispatcher {
  public:
    long long pumps = 0;
    void pump() override { ++pumps; }
    void waitUntil(uint64_t) override { ++pumps; }
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
};

// Swaps both fakes in for the lifetime of a test.
struct FakePlatform {
    MemoryFileSystem fs;
    CountingDispatcher ui;
    platform::ScopedServices scope{{.fs = &fs, .dispatcher = &ui}};
};

}  // namespace kestrel::testing_parse
