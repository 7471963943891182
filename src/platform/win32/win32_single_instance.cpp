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

}  // namespace kestrel::platform
