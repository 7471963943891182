// Numbers as the listing's texts hold them.
#pragma once

#include <string_view>

namespace kestrel {

// The text as a whole decimal number: leading blanks (0x20) and a sign allowed, nothing after
// the digits. Any other text, the empty one included, or a value beyond 32 bits gives def.
int ReadNumber(std::string_view text, int def);

}  // namespace kestrel
