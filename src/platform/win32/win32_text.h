// Text conversions between the system's Shift_JIS (code page 932) and the UTF-16 of the W
// functions. Named code page, never CP_ACP, so a Windows set to another language works alike.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::platform {

constexpr unsigned kSjisCodePage = 932;

std::wstring ToWide(std::string_view sjis);
std::string FromWide(std::wstring_view wide);

// UTF-8 <-> UTF-16, for the test driver and anything that talks to a UTF-8 terminal.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace kestrel::platform
