#include <windows.h>

#include "platform/single_instance.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {
HANDLE g_instanceMutex = nullptr;
std::string g_instanceFailure;
}  // namespace

bool CheckSingleInstance(const std::string& name) {
    // Creating is the one test that cannot race: of programs started together, the system lets
    // exactly one create the name, and every other one is told it already exists. (Looking it up
    // first left a gap in which two could both find it missing.)
    HANDLE mutex = CreateMutexW(nullptr, FALSE, ToWide(name).c_str());
    if (!mutex) {
        // Access denied: another user's instance holds the name.
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) {
            g_instanceFailure = "多重起動の確認に使う名前 " + name + " を作成できません (" +
                                std::to_string(error) + ")";
        }
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    g_instanceMutex = mutex;
    return true;
}

void ReleaseSingleInstance() {
    if (g_instanceMutex) {
        CloseHandle(g_instanceMutex);
        g_instanceMutex = nullptr;
    }
}

std::string SingleInstanceFailure() { return g_instanceFailure; }

// A file opened with no sharing: no other process can open it until the handle closes, which
// the system does when the process ends.
InstanceLock::InstanceLock(const std::string& lockFile) {
    HANDLE file = CreateFileW(ToWide(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) state_ = State::HeldElsewhere;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    state_ = State::Taken;
}

InstanceLock::~InstanceLock() {
    if (state_ == State::Taken) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace kestrel::platform
