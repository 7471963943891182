#include "base/csv_line.h"

#include "base/sjis.h"

namespace kestrel {

void SplitCsvLine(std::string_view line, std::vector<std::string>& list) {
    list.clear();
    std::string_view rest = line;
    while (rest.find(',') != std::string_view::npos) {
        if (rest.front() == '"') {
            auto close = rest.find('"', 1);
            if (close == std::string_view::npos) {
                list.emplace_back();
                rest.remove_prefix(1);
                continue;
            }
            list.push_back(Trim(rest.substr(1, close - 1)));
            rest.remove_prefix(std::min(rest.size(), close + 2));
        } else {
            auto comma = rest.find(',');
            list.push_back(Trim(rest.substr(0, comma)));
            rest.remove_prefix(comma + 1);
        }
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        list.push_back(Trim(rest.substr(1, rest.size() - 2)));
    } else {
        list.emplace_back(rest);
    }
}

}  // namespace kestrel
