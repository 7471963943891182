// A text file bound to its path, read or written line by line (CR LF written; CR LF, LF or CR
// end a line when read). Either way the file is read or written whole: one read at opening, one
// write at closing.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kestrel::platform {

class TextFile {
  public:
    explicit TextFile(std::string path = {}) : path_(std::move(path)) {}
    void assign(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }

    bool openRead();
    bool openWrite();  // created, or emptied when it exists
    bool isOpen() const { return mode_ != Mode::Closed; }
    bool eof() const { return pos_ >= data_.size(); }
    bool readLine(std::string& line);
    void write(std::string_view text);
    void writeLine(std::string_view text);
    // Writes out what was written; false when the file could not be written.
    bool close();

  private:
    enum class Mode { Closed, Read, Write };
    std::string path_;
    Mode mode_ = Mode::Closed;
    std::unique_ptr<FileWriter> writer_;  // while open for writing
    std::string data_;
    size_t pos_ = 0;
};

// One attempt plus Retries more, a minute apart; true when the file is open.
bool ResetRetrying(TextFile& file, int retries);
bool RewriteRetrying(TextFile& file, int retries);

}  // namespace kestrel::platform
