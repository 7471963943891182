/*
 * Swaps the separators byte by byte, stepping over double-byte characters whole.
 */
#include "platform/posix/posix_path.h"

#include "base/sjis.h"

namespace kestrel::platform {

std::string ToPosixPath(const std::string& path) {
    std::string r = path;
    for (size_t i = 0; i < r.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(r[i]))) {
            // The second byte of a Shift-JIS character can be 0x5C, the code of '\'; changing it
            // would turn the character into another one.
            ++i;
        } else if (r[i] == '\\') {
            r[i] = '/';
        }
    }
    return r;
}

std::string FromPosixPath(const std::string& path) {
    std::string r = path;
    for (size_t i = 0; i < r.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(r[i]))) {
            ++i;
        } else if (r[i] == '/') {
            r[i] = '\\';
        }
    }
    return r;
}

}  // namespace kestrel::platform
