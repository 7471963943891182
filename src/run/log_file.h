// The run log: lines appended to the host's log file, each with its own open-append-close so the
// host's lines and ours interleave whole. Never raises.
#pragma once

#include <string>

namespace kestrel {

class TLogFile {
  public:
    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    bool Active() const { return active_; }
    void SetActive(bool active);
    const std::string& LogFileName() const { return fileName_; }
    void SetLogFileName(const std::string& name) { fileName_ = name; }

    bool Log(const std::string& text, bool isError = false);

  private:
    void WriteHeader();
    void WriteEnd();
    bool AppendLine(const std::string& line);

    bool active_ = false;
    std::string fileName_;
};

}  // namespace kestrel
