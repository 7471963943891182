#include "platform/posix/posix_services.h"

namespace kestrel::platform {

// The native build has no registry: every key is missing and no write takes.
bool PosixRegistry::keyExists(const std::string&) { return false; }

std::optional<std::string> PosixRegistry::readString(const std::string&, const std::string&) {
    return std::nullopt;
}

std::optional<long long> PosixRegistry::readInteger(const std::string&, const std::string&) {
    return std::nullopt;
}

bool PosixRegistry::writeString(const std::string&, const std::string&, const std::string&) {
    return false;
}

bool PosixRegistry::writeInteger(const std::string&, const std::string&, long long) {
    return false;
}

}  // namespace kestrel::platform
