// clang-format off
#include <windows.h>  // first: the other Win32 headers need it
#include <shellapi.h>
// clang-format on

#include "platform/shell.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

void OpenDocument(const std::string& target) {
    ShellExecuteW(nullptr, L"open", ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace kestrel::platform
