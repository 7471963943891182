/*
 * Asks the system about the running process and hands its paths back with '\' separators.
 */
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"

namespace kestrel::platform {

std::string PosixProcess::programFileName() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink() writes no terminating zero, so the length has to come from n.
    return FromPosixPath(std::string(buf, static_cast<size_t>(n)));
}

std::string PosixProcess::systemTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp, which also keeps back() off an empty
    // string.
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    return FromPosixPath(dir);
}

bool PosixProcess::standardErrorIsTerminal() { return ::isatty(2) == 1; }

}  // namespace kestrel::platform
