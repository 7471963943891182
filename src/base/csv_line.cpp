#include "base/csv_line.h"

#include "base/sjis.h"

namespace kestrel {

namespace {

// The text of a quoted field that starts at rest[0], a doubled quote read as one, and the position
// of its closing quote (npos when there is none).
std::string_view::size_type QuotedField(std::string_view rest, std::string& text) {
    text.clear();
    for (std::string_view::size_type i = 1; i < rest.size(); ++i) {
        if (rest[i] != '"') {
            text += rest[i];
        } else if (i + 1 < rest.size() && rest[i + 1] == '"') {
            text += '"';
            ++i;
        } else {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

void SplitCsvLine(std::string_view line, std::vector<std::string>& list) {
    list.clear();
    std::string_view rest = line;
    std::string text;
    while (rest.find(',') != std::string_view::npos) {
        if (rest.front() == '"') {
            const auto close = QuotedField(rest, text);
            if (close == std::string_view::npos) {
                list.emplace_back();
                rest.remove_prefix(1);
                continue;
            }
            list.push_back(Trim(text));
            rest.remove_prefix(std::min(rest.size(), close + 2));
        } else {
            auto comma = rest.find(',');
            list.push_back(Trim(rest.substr(0, comma)));
            rest.remove_prefix(comma + 1);
        }
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        std::string inner;
        const std::string_view between = rest.substr(1, rest.size() - 2);
        for (size_t i = 0; i < between.size(); ++i) {
            inner += between[i];
            if (between[i] == '"' && i + 1 < between.size() && between[i + 1] == '"') ++i;
        }
        list.push_back(Trim(inner));
    } else {
        list.emplace_back(rest);
    }
}

}  // namespace kestrel
