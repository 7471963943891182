/*
 * Converts wide text to UTF-8, adds the LF and writes the line to standard output or standard
 * error.
 */
#include "driver_output.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace driver {

namespace {

void WriteTo(DWORD which, std::wstring_view text) {
    std::string bytes = kestrel::platform::WideToUtf8(text) + "\n";
    HANDLE out = GetStdHandle(which);
    DWORD written = 0;
    // Bypasses the C runtime, whose text mode would turn LF into CR LF.
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    FlushFileBuffers(out);
}

}  // namespace

void WriteLine(std::wstring_view text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void WriteLineSjis(const std::string& sjis) { WriteLine(kestrel::platform::ToWide(sjis)); }

void WriteError(std::wstring_view text) { WriteTo(STD_ERROR_HANDLE, text); }

}  // namespace driver
