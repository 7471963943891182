/*
 * Copies the bytes before the first NUL into lines without their endings; a final ending adds no
 * empty line.
 */
#include "parse/page_lines.h"

namespace kestrel {

std::vector<std::string> SplitPageLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(pos));
            break;
        }
        lines.emplace_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        // CR LF is one ending: "a\r\nb" gives two lines, "a\n\rb" three.
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return lines;
}

}  // namespace kestrel
