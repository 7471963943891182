#pragma once

#include <string>

namespace kestrel::platform {

// '\' separators (not second bytes of double-byte characters) become '/', and back.
std::string ToPosixPath(const std::string& path);
std::string FromPosixPath(const std::string& path);

}  // namespace kestrel::platform
