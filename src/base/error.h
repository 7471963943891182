// Exceptions that end a run. Their message is the system's own text (Shift_JIS).
#pragma once

#include <stdexcept>
#include <string>

namespace kestrel {

class KestrelError : public std::runtime_error {
  public:
    explicit KestrelError(const std::string& message) : std::runtime_error(message) {}
};

// A value that cannot become a date or a time.
class ConvertError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

enum class FileAction { Open, Read, Create, Write, Replace };
// "ファイル <path> を開けません" and the like: what failed, and on which file.
std::string FileErrorText(FileAction action, const std::string& path);

// The text a log line shows for an exception: the system's own message for ours, a Japanese
// description for the others (never the library's words, which name C++ types).
std::string ErrorMessage(const std::exception& e);

}  // namespace kestrel
