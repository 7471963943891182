/*
 * Reads INI text in one forward pass, without building a table of it. A shared walk cuts the text
 * into trimmed lines and hands section heads and key lines to two callbacks. A value lookup keeps
 * a flag for the section it is in and ends the walk at the first match, while listing names reads
 * to the end.
 */
#include "base/ini_text.h"

#include "base/sjis.h"

namespace kestrel {

namespace {

// Calls onSection(name) for every section head and onKey(name, value) for every key line, in
// file order; either returns true to end the walk.
template <typename OnSection, typename OnKey>
void WalkIni(std::string_view text, OnSection onSection, OnKey onKey) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Without a ']' the rest of the line is the name. In "[TV]" close is 3, so two
            // characters are taken.
            auto close = line.find(']');
            if (onSection(Trim(
                    line.substr(1, close == std::string::npos ? std::string::npos : close - 1))))
                return;
            continue;
        }
        // Only the first '=' splits: "a=b=c" is key a with value "b=c".
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (onKey(Trim(std::string_view(line).substr(0, eq)),
                  Trim(std::string_view(line).substr(eq + 1))))
            return;
    }
}

}  // namespace

bool IniFindValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value) {
    const std::string wantSection = Trim(section);
    const std::string wantKey = Trim(key);
    bool inSection = false;
    bool found = false;
    WalkIni(
        text,
        [&](const std::string& name) {
            // Set anew at every head, so a section that appears twice is searched in both places
            // and keys above the first head never match.
            inSection = SameTextAscii(name, wantSection);
            return false;
        },
        [&](const std::string& name, const std::string& v) {
            if (!inSection || !SameTextAscii(name, wantKey)) return false;
            value = v;
            found = true;
            return true;
        });
    return found;
}

std::string IniReadString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view def) {
    std::string v;
    // A key with nothing after its '=' counts as found and gives an empty text, not def.
    return IniFindValue(text, section, key, v) ? v : std::string(def);
}

std::vector<std::string> IniSectionNames(std::string_view text) {
    std::vector<std::string> names;
    WalkIni(
        text,
        [&](const std::string& name) {
            names.push_back(name);
            return false;
        },
        [](const std::string&, const std::string&) { return false; });
    return names;
}

}  // namespace kestrel
