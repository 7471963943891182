/*
 * Builds the streaming calls on top of the whole-file ones. A reader hands out pieces of a string
 * filled when it was opened; a writer gathers its pieces in a string and passes them on in one
 * call from finish(). The last three functions are the answers of a file system that lacks the
 * feature.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace kestrel::platform {

namespace {

class WholeFileReader : public FileReader {
  public:
    explicit WholeFileReader(std::string data) : data_(std::move(data)) {}
    bool read(char* buffer, size_t capacity, size_t& count) override {
        // With 10 bytes and a capacity of 4 the counts run 4, 4, 2, 0; the last still returns
        // true, since the end is no failure.
        count = std::min(capacity, data_.size() - pos_);
        std::memcpy(buffer, data_.data() + pos_, count);
        pos_ += count;
        return true;
    }

  private:
    std::string data_;
    size_t pos_ = 0;
};

class WholeFileWriter : public FileWriter {
  public:
    WholeFileWriter(FileSystem& fs, std::string path, bool durable)
        : fs_(fs), path_(std::move(path)), durable_(durable) {}
    bool write(std::string_view data) override {
        data_.append(data);
        return true;
    }
    // Only here does the gathered data reach the file; a writer destroyed earlier leaves it empty,
    // as its creation made it.
    bool finish() override {
        return durable_ ? fs_.writeFileDurable(path_, data_) : fs_.writeFile(path_, data_);
    }

  private:
    // Used again in finish(), so the file system must outlive the writer.
    FileSystem& fs_;
    std::string path_;
    bool durable_;
    std::string data_;
};

}  // namespace

std::unique_ptr<FileReader> FileSystem::openReader(const std::string& path) {
    std::string data;
    if (!readFile(path, data)) return nullptr;
    return std::make_unique<WholeFileReader>(std::move(data));
}

std::unique_ptr<FileWriter> FileSystem::createDurableWriter(const std::string& path) {
    // Create it now so that a path that cannot be written fails here.
    if (!writeFile(path, std::string())) return nullptr;
    return std::make_unique<WholeFileWriter>(*this, path, true);
}

std::unique_ptr<FileWriter> FileSystem::createWriter(const std::string& path) {
    if (!writeFile(path, std::string())) return nullptr;
    return std::make_unique<WholeFileWriter>(*this, path, false);
}

bool FileSystem::setModifiedTime(const std::string&, int64_t) { return false; }

bool FileSystem::removeFolder(const std::string&) { return false; }

std::string FileSystem::failureText() { return {}; }

}  // namespace kestrel::platform
