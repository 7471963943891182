// Output of the driver: UTF-8 lines with LF, written unchanged to the standard output.
#pragma once

#include <string>
#include <string_view>

namespace driver {

void WriteLine(std::wstring_view text);
void WriteLineSjis(const std::string& sjis);  // program text (code page 932)
void WriteError(std::wstring_view text);

}  // namespace driver
