// Small fakes of the platform services for unit tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/services.h"

namespace kestrel::testing {

// Files in memory, keyed by path exactly as the core builds it.
class MemoryFileSystem : public platform::FileSystem {
  public:
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    bool everyFolderExists = false;    // no folder bookkeeping for tests that need none
    std::set<std::string> unwritable;  // paths whose writes fail
    int writesBeforeFailure = -1;      // fail every write after this many (-1: never)
    std::vector<std::string> removed;

    bool fileExists(const std::string& p) override { return files.count(p) > 0; }
    // Strip makes "D:\Logs" and "D:\Logs\" the same folder here, as it does in createFolder.
    bool folderExists(const std::string& p) override {
        return everyFolderExists || folders.count(Strip(p)) > 0;
    }
    // The path is recorded even when there was no such file, so removed lists attempts, not
    // successes.
    bool removeFile(const std::string& p) override {
        removed.push_back(p);
        return files.erase(p) > 0;
    }
    // An existing target is overwritten. Adding a map entry leaves the iterator to the source
    // valid, so its bytes can be copied before the source is erased.
    bool replaceFile(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end() || unwritable.count(to)) return false;
        files[to] = it->second;
        files.erase(from);
        return true;
    }
    // Parents are not required. Creating a folder that is already recorded returns false, unless
    // everyFolderExists is set; the insertion runs first, so the folder is recorded in both cases.
    bool createFolder(const std::string& p) override {
        if (unwritable.count(Strip(p))) return false;
        return folders.insert(Strip(p)).second || everyFolderExists;
    }
    bool listFolder(const std::string&, std::vector<platform::DirEntry>&) override { return false; }
    bool readFile(const std::string& p, std::string& data) override {
        auto it = files.find(p);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    }
    bool writeFile(const std::string& p, const std::string& data) override {
        // With writesBeforeFailure at 2, two writes bring it to 1 and then 0, and later ones fail
        // because it stays at 0. At -1 neither test applies. A write refused for its path does not
        // use up the count.
        if (unwritable.count(p) || writesBeforeFailure == 0) return false;
        if (writesBeforeFailure > 0) --writesBeforeFailure;
        files[p] = data;
        return true;
    }
    bool writeFileDurable(const std::string& p, const std::string& data) override {
        return writeFile(p, data);
    }
    // Creates the file when absent. Appends obey unwritable but neither check nor lower
    // writesBeforeFailure.
    bool appendFile(const std::string& p, const std::string& data) override {
        if (unwritable.count(p)) return false;
        files[p] += data;
        return true;
    }

  private:
    // Works on its own copy and removes repeated delimiters too. Comparing the last byte with a
    // backslash would not do, because the second byte of a Shift_JIS character can be 0x5C.
    static std::string Strip(std::string p) {
        while (EndsWithPathDelimiter(p)) p.pop_back();
        return p;
    }
};

// Time stands still until a test assigns value or ticks; the two are independent, so moving one
// leaves the other behind.
class FixedClock : public platform::Clock {
  public:
    TDateTime value = 0;
    uint64_t ticks = 0;
    TDateTime now() override { return value; }
    uint64_t tickMs() override { return ticks; }
};

// Strings and integers live in separate maps: a value written as one type is not found when read
// as the other, yet either makes the key exist.
class MapRegistry : public platform::Registry {
  public:
    std::map<std::string, std::map<std::string, std::string>> strings;
    std::map<std::string, std::map<std::string, long long>> integers;

    bool keyExists(const std::string& k) override {
        return strings.count(k) > 0 || integers.count(k) > 0;
    }
    std::optional<std::string> readString(const std::string& k, const std::string& n) override {
        // Looks up with find because indexing would create the key and make keyExists true after a
        // mere read.
        auto key = strings.find(k);
        if (key == strings.end()) return std::nullopt;
        auto v = key->second.find(n);
        if (v == key->second.end()) return std::nullopt;
        return v->second;
    }
    std::optional<long long> readInteger(const std::string& k, const std::string& n) override {
        auto key = integers.find(k);
        if (key == integers.end()) return std::nullopt;
        auto v = key->second.find(n);
        if (v == key->second.end()) return std::nullopt;
        return v->second;
    }
    bool writeString(const std::string& k, const std::string& n, const std::string& v) override {
        strings[k][n] = v;
        return true;
    }
    bool writeInteger(const std::string& k, const std::string& n, long long v) override {
        integers[k][n] = v;
        return true;
    }
};

class FixedProcess : public platform::Process {
  public:
    std::string program = "C:\\Host\\Plugin\\kestrel.exe";
    std::string temp = "C:\\Temp\\";
    std::string programFileName() override { return program; }
    std::string systemTempPath() override { return temp; }
};

}  // namespace kestrel::testing
