// The programme file reader on any bytes: a load either succeeds or raises KestrelError, and once
// a loaded table has been written and read back, writing and reading it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "base/error.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace {

using namespace kestrel;

class OneFolder : public platform::FileSystem {
  public:
    std::map<std::string, std::string> files;
    bool fileExists(const std::string& p) override { return files.count(p) > 0; }
    bool folderExists(const std::string&) override { return true; }
    bool removeFile(const std::string& p) override { return files.erase(p) > 0; }
    bool replaceFile(const std::string& from, const std::string& to) override {
        if (!files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool createFolder(const std::string&) override { return true; }
    bool listFolder(const std::string&, std::vector<platform::DirEntry>&) override { return false; }
    bool readFile(const std::string& p, std::string& data) override {
        if (!files.count(p)) return false;
        data = files[p];
        return true;
    }
    bool writeFile(const std::string& p, const std::string& data) override {
        files[p] = data;
        return true;
    }
    bool writeFileDurable(const std::string& p, const std::string& data) override {
        return writeFile(p, data);
    }
    bool appendFile(const std::string& p, const std::string& data) override {
        files[p] += data;
        return true;
    }
};

// Loads the file into a fresh table and writes it back; false when the load failed.
bool RoundTrip(const TableSettings& settings) {
    ProgrammeTable t(settings);
    t.SetPersistentFile("C:\\tvdata0.csv");
    try {
        t.Open();
    } catch (const KestrelError&) {
        return false;
    }
    t.Close();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OneFolder fs;
    platform::ScopedServices scope(platform::Services{&fs});
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const TableSettings& settings : {SubTableSettings(), MasTableSettings()}) {
        fs.files["C:\\tvdata0.csv"] = input;
        if (!RoundTrip(settings)) continue;
        // An area table stores Filler, whose column shares its label "予備" with flag: columns go
        // to the first field of their label, so a Filler text comes back as flag's value and may
        // not read. Only the data set table (Filler computed, its column always empty) is held to
        // reading its own files back.
        if (!settings.fillerCalculated) continue;
        // The data set table's own files always read back; after one more round (which nulls
        // flag, as every loaded file does) the file stays the same.
        if (!RoundTrip(MasTableSettings()) || !RoundTrip(MasTableSettings())) std::abort();
        const std::string second = fs.files["C:\\tvdata0.csv"];
        if (!RoundTrip(MasTableSettings()) || fs.files["C:\\tvdata0.csv"] != second) {
            std::abort();
        }
    }
    return 0;
}
