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

}  // namespace kestrel
