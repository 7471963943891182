/*
 * Finds the program's own path and the temporary folder, both empty on failure, and sends notes to
 * the debugger.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

std::string Win32Process::programFileName() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A cut-off path returns the full buffer size, so only a smaller n is complete.
        if (n < buf.size()) return FromWide(std::wstring_view(buf.data(), n));
        buf.resize(buf.size() * 2);  // cut off: try a larger buffer
    }
}

std::string Win32Process::systemTempPath() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // For a longer path n is the size needed, and buf holds no result.
    if (n == 0 || n > MAX_PATH) return {};
    return FromWide(std::wstring_view(buf, n));
}

void Win32Process::debugNote(const std::string& line) {
    OutputDebugStringA(("kestrel: " + line + "\n").c_str());
}

}  // namespace kestrel::platform
