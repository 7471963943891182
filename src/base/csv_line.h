// Splits one line of a grid file or a programme file into its fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// A quoted field may hold commas, and a double quote written doubled; a line ending in "," gives
// a last, empty field.
void SplitCsvLine(std::string_view line, std::vector<std::string>& list);

}  // namespace kestrel
