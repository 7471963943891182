/*
 * Cuts a page's bytes into lines in one forward pass, treating CR LF as a single line end.
 */
#include "support/page_lines.h"

namespace kestrel {

namespace {
size_t FindLineEnd(std::string_view s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') return i;
    }
    return std::string_view::npos;
}
}  // namespace

std::vector<std::string> SplitPageLines(std::string_view bytes) {
    // Without a NUL, find returns npos and substr keeps everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = FindLineEnd(bytes, pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(pos));
            break;
        }
        lines.emplace_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        // Skips just an LF directly after a CR, so "A\r\r\nB" gives "A", "" and "B".
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return lines;
}

}  // namespace kestrel
