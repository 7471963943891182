#include "base/ini_text.h"

#include "base/sjis.h"

namespace kestrel {

bool IniFindValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value) {
    const std::string wantSection = Trim(section);
    const std::string wantKey = Trim(key);
    bool inSection = false;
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
            auto close = line.find(']');
            std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = SameTextAscii(name, wantSection);
            continue;
        }
        if (!inSection) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (SameTextAscii(Trim(std::string_view(line).substr(0, eq)), wantKey)) {
            value = Trim(std::string_view(line).substr(eq + 1));
            return true;
        }
    }
    return false;
}

std::string IniReadString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view def) {
    std::string v;
    return IniFindValue(text, section, key, v) ? v : std::string(def);
}

}  // namespace kestrel
