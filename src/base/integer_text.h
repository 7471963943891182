// Whole decimal numbers in text: the one reader behind every integer the system reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel {

// One optional sign ('+' or '-'), then decimal digits and nothing else, within 32 bits. Blanks
// are the caller's business: each reader keeps its own leniency about them.
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace kestrel
