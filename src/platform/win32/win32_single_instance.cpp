#include <windows.h>

#include "platform/single_instance.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {
HANDLE g_instanceMutex = nullptr;
}

bool CheckSingleInstance(const std::string& name) {
    const std::wstring wname = ToWide(name);
    if (HANDLE other = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, wname.c_str())) {
        CloseHandle(other);
        return false;
    }
    g_instanceMutex = CreateMutexW(nullptr, FALSE, wname.c_str());
    return g_instanceMutex != nullptr;
}

void ReleaseSingleInstance() {
    if (g_instanceMutex) {
        CloseHandle(g_instanceMutex);
        g_instanceMutex = nullptr;
    }
}

// A mutex that cannot be created for another reason than its name being taken.
std::string SingleInstanceFailure() { return {}; }

}  // namespace kestrel::platform
