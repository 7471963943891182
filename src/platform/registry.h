// The current user's registry. Paths are like "Software\Microsoft\Internet Explorer\Main".
#pragma once

#include <optional>
#include <string>

namespace kestrel::platform {

class Registry {
  public:
    virtual ~Registry() = default;
    virtual bool keyExists(const std::string& key) = 0;
    // Absent, or of another type: nullopt.
    virtual std::optional<std::string> readString(const std::string& key,
                                                  const std::string& name) = 0;
    virtual std::optional<long long> readInteger(const std::string& key,
                                                 const std::string& name) = 0;
    virtual bool writeString(const std::string& key, const std::string& name,
                             const std::string& value) = 0;
    virtual bool writeInteger(const std::string& key, const std::string& name, long long value) = 0;
};

}  // namespace kestrel::platform
