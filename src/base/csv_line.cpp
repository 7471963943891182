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

// The strings of the last line are reused: one line after another costs no allocation once the
// fields have grown to their size.
void SplitCsvLine(std::string_view line, std::vector<std::string>& list) {
    size_t count = 0;
    auto put = [&](std::string_view field) {
        if (count == list.size()) list.emplace_back();
        list[count++].assign(field);
    };
    std::string_view rest = line;
    std::string text;  // quoted fields only: rare
    for (size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
        if (rest.front() == '"') {
            const auto close = QuotedField(rest, text);
            if (close == std::string_view::npos) {
                put({});
                rest.remove_prefix(1);
                continue;
            }
            put(TrimView(text));
            rest.remove_prefix(std::min(rest.size(), close + 2));
        } else {
            put(TrimView(rest.substr(0, comma)));
            rest.remove_prefix(comma + 1);
        }
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        text.clear();
        const std::string_view between = rest.substr(1, rest.size() - 2);
        for (size_t i = 0; i < between.size(); ++i) {
            text += between[i];
            if (between[i] == '"' && i + 1 < between.size() && between[i + 1] == '"') ++i;
        }
        put(TrimView(text));
    } else {
        put(rest);
    }
    list.resize(count);
}

}  // namespace kestrel
