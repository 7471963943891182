#include <windows.h>

#include "commands.h"
#include "driver_output.h"
#include "platform/version_info.h"
#include "platform/win32/win32_text.h"

namespace driver {

long long ParseCount(const std::wstring& text) {
    if (text.empty() || text.size() > 12) return -1;
    long long n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return -1;
        n = n * 10 + (c - L'0');
    }
    return n;
}

// Creates the mutex, says "held" on the standard output, and keeps it for SECONDS (or until
// the process is killed).
int HoldMutex(const Args& args) {
    const long long seconds = ParseCount(args[1]);
    if (seconds < 0) return 2;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, args[0].c_str());
    if (!mutex) {
        WriteError(L"CreateMutexW failed");
        return 1;
    }
    WriteLine(L"held");
    Sleep(static_cast<DWORD>(seconds * 1000));
    CloseHandle(mutex);
    return 0;
}

// The three fields the program reads, one per line: FileVersion, LegalCopyright, ProductName.
int VersionInfo(const Args& args) {
    kestrel::platform::TVersion version;
    kestrel::platform::ReadVersionInfo(kestrel::platform::FromWide(args[0]), version);
    WriteLineSjis(version.FileVersion);
    WriteLineSjis(version.LegalCopyright);
    WriteLineSjis(version.ProductName);
    return 0;
}

}  // namespace driver
