// A lock file stands in for the named mutex: flock() holds it until the descriptor closes, also
// when the process ends without closing it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/posix_path.h"
#include "platform/services.h"
#include "platform/single_instance.h"

namespace kestrel::platform {

InstanceLock::InstanceLock(const std::string& lockFile) {
    const int fd = ::open(ToPosixPath(lockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        state_ = State::HeldElsewhere;
        return;
    }
    handle_ = fd;
    state_ = State::Taken;
}

InstanceLock::~InstanceLock() {
    if (state_ == State::Taken) ::close(static_cast<int>(handle_));
}

namespace {
std::unique_ptr<InstanceLock> g_instanceLock;
std::string g_instanceFailure;
}  // namespace

// The lock file is in the temporary folder.
bool CheckSingleInstance(const std::string& name) {
    auto lock = std::make_unique<InstanceLock>(Proc().systemTempPath() + name + ".lock");
    switch (lock->state()) {
        case InstanceLock::State::Taken:
            g_instanceLock = std::move(lock);
            return true;
        case InstanceLock::State::HeldElsewhere:
            return false;
        case InstanceLock::State::Unavailable:
            break;
    }
    // Not another instance: the temporary folder cannot hold the lock file.
    g_instanceFailure =
        "一時フォルダに書き込めないため起動できません (" + Proc().systemTempPath() + ")";
    return false;
}

std::string SingleInstanceFailure() { return g_instanceFailure; }

void ReleaseSingleInstance() { g_instanceLock.reset(); }

}  // namespace kestrel::platform
