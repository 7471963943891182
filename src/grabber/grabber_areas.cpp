/*
 * Turns what a user types for an area into its index in the area table, and an index back into a
 * prefecture number or an English name. One table in prefecture order serves both directions: a
 * number finds its row by position and goes on through the row's code, while the way back uses
 * arrays filled once from the same rows. An unknown code or number gives -1, but the calls that
 * take an index do not check it.
 */
#include "grabber/grabber_areas.h"

#include <array>

#include "base/area_table.h"

namespace kestrel {

namespace {

struct JisArea {
    const char* code;
    const char* name;
};

// In JIS order. The area table has its own order (the host's), so the numbers are not indexes.
constexpr std::array<JisArea, kAreaCount> kJisAreas = {{
    {"hokk", "Hokkaido"},      {"aomori", "Aomori"},      {"iwate", "Iwate"},
    {"miya", "Miyagi"},        {"akita", "Akita"},        {"yamagata", "Yamagata"},
    {"fuku", "Fukushima"},     {"ibaraki", "Ibaraki"},    {"tochigi", "Tochigi"},
    {"gunma", "Gunma"},        {"saitama", "Saitama"},    {"chiba", "Chiba"},
    {"tokyo", "Tokyo"},        {"kanagawa", "Kanagawa"},  {"niigata", "Niigata"},
    {"toyama", "Toyama"},      {"ishikawa", "Ishikawa"},  {"fukui", "Fukui"},
    {"yamanasi", "Yamanashi"}, {"nagano", "Nagano"},      {"gifu", "Gifu"},
    {"sizu", "Shizuoka"},      {"aichi", "Aichi"},        {"mie", "Mie"},
    {"siga", "Shiga"},         {"kyoto", "Kyoto"},        {"osaka", "Osaka"},
    {"hyougo", "Hyogo"},       {"nara", "Nara"},          {"wakayama", "Wakayama"},
    {"tottori", "Tottori"},    {"shimane", "Shimane"},    {"okayama", "Okayama"},
    {"hirosima", "Hiroshima"}, {"yamagchi", "Yamaguchi"}, {"tokusima", "Tokushima"},
    {"kagawa", "Kagawa"},      {"ehime", "Ehime"},        {"kouchi", "Kochi"},
    {"fukuoka", "Fukuoka"},    {"saga", "Saga"},          {"nagasaki", "Nagasaki"},
    {"kumamoto", "Kumamoto"},  {"oita", "Oita"},          {"miyazaki", "Miyazaki"},
    {"kagosima", "Kagoshima"}, {"nawa", "Okinawa"},
}};

// By area index.
struct ByArea {
    std::array<int, kAreaCount> jis{};
    std::array<const char*, kAreaCount> name{};
    ByArea() {
        for (int n = 0; n < kAreaCount; ++n) {
            // The index is used unchecked, so each code in kJisAreas has to be one that
            // AreaIndexOf knows. Row 12, "tokyo", gets number 13.
            const int a = AreaIndexOf(kJisAreas[n].code);
            jis[a] = n + 1;
            name[a] = kJisAreas[n].name;
        }
    }
};

// Built on the first call and shared from then on; nothing changes it later.
const ByArea& Areas() {
    static const ByArea areas;
    return areas;
}

}  // namespace

int FindArea(const std::string& codeOrNumber) {
    const int byCode = AreaIndexOf(codeOrNumber);
    if (byCode >= 0) return byCode;
    // One or two digits: "1" and "01" alike.
    if (codeOrNumber.empty() || codeOrNumber.size() > 2) return -1;
    // "07" gives 0, then 0 * 10 + 7 = 7, Fukushima. "00" and "48" pass the digit test as well and
    // get their -1 from AreaOfJisNumber.
    int n = 0;
    for (char c : codeOrNumber) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return AreaOfJisNumber(n);
}

int AreaJisNumber(int area) { return Areas().jis[area]; }

int AreaOfJisNumber(int jisNumber) {
    if (jisNumber < 1 || jisNumber > kAreaCount) return -1;
    return AreaIndexOf(kJisAreas[jisNumber - 1].code);
}

const char* AreaEnglishName(int area) { return Areas().name[area]; }

}  // namespace kestrel
