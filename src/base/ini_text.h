// Reading of Windows INI text: sections and keys match without regard to letter case, a value is
// the text after "=" with surrounding blanks removed, the first matching key wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

bool IniFindValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value);
std::string IniReadString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view def);
// The names of the section heads, trimmed, in file order (repeats included).
std::vector<std::string> IniSectionNames(std::string_view text);

}  // namespace kestrel
