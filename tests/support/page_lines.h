// A cached page's bytes as the lines a THTMLParser takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Lines end at CR LF, a lone LF or a lone CR; a final line end adds no empty line; a NUL byte
// ends the text.
std::vector<std::string> SplitPageLines(std::string_view bytes);

}  // namespace kestrel
