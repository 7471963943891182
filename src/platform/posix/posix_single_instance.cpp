// A lock file in the temporary folder stands in for the named mutex.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/posix_path.h"
#include "platform/services.h"
#include "platform/single_instance.h"

namespace kestrel::platform {

namespace {
int g_instanceLock = -1;
std::string g_instanceFailure;
}  // namespace

bool CheckSingleInstance(const std::string& name) {
    std::string path = ToPosixPath(Proc().systemTempPath()) + name + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Not another instance: the temporary folder cannot hold the lock file.
        g_instanceFailure =
            "一時フォルダに書き込めないため起動できません (" + Proc().systemTempPath() + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_instanceLock = fd;
    return true;
}

std::string SingleInstanceFailure() { return g_instanceFailure; }

void ReleaseSingleInstance() {
    if (g_instanceLock >= 0) {
        ::close(g_instanceLock);
        g_instanceLock = -1;
    }
}

}  // namespace kestrel::platform
