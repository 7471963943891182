#pragma once

#include <cstdint>
#include <string>

namespace kestrel::platform {

// False when another process holds the name; the name stays taken while this process runs.
bool CheckSingleInstance(const std::string& name);
void ReleaseSingleInstance();
// After CheckSingleInstance returned false: why, when the cause was not another instance (the
// name could not be taken at all); empty when another instance holds it.
std::string SingleInstanceFailure();

// The same guard on a lock file the caller names (a path in the file system's form): one process
// at a time holds it, for as long as this lives. For a folder that two runs must not share.
class InstanceLock {
  public:
    enum class State {
        Taken,          // this process holds it
        HeldElsewhere,  // another process holds it
        Unavailable,    // the file cannot be created or opened
    };
    explicit InstanceLock(const std::string& lockFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

  private:
    State state_ = State::Unavailable;
    std::intptr_t handle_ = -1;  // the system's, while taken
};

}  // namespace kestrel::platform
