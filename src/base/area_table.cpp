/*
 * Holds the area names, area codes and time slots as fixed tables and finds areas by code. The two
 * area tables are parallel: AreaIndexOf turns a code into a position, and AreaNameOf uses that
 * position in the names.
 */
#include "base/area_table.h"

namespace kestrel {

const std::array<const char*, kAreaCount> AreaNames = {
    "北海道", "青森", "岩手", "宮城",   "福島", "秋田", "山形",   "栃木", "群馬", "茨城",
    "千葉",   "埼玉", "東京", "神奈川", "山梨", "新潟", "富山",   "石川", "長野", "静岡",
    "愛知",   "岐阜", "三重", "福井",   "京都", "滋賀", "和歌山", "大阪", "奈良", "岡山",
    "兵庫",   "鳥取", "広島", "島根",   "山口", "香川", "徳島",   "愛媛", "高知", "福岡",
    "佐賀",   "長崎", "熊本", "鹿児島", "大分", "宮崎", "沖縄",
};

// Entry i belongs to entry i of AreaNames: "aomori" and 青森 both stand at 1. Reordering one table
// alone would give areas the wrong names.
const std::array<const char*, kAreaCount> AreaCodes = {
    "hokk",     "aomori",   "iwate",    "miya",     "fuku",     "akita",    "yamagata", "tochigi",
    "gunma",    "ibaraki",  "chiba",    "saitama",  "tokyo",    "kanagawa", "yamanasi", "niigata",
    "toyama",   "ishikawa", "nagano",   "sizu",     "aichi",    "gifu",     "mie",      "fukui",
    "kyoto",    "siga",     "wakayama", "osaka",    "nara",     "okayama",  "hyougo",   "tottori",
    "hirosima", "shimane",  "yamagchi", "kagawa",   "tokusima", "ehime",    "kouchi",   "fukuoka",
    "saga",     "nagasaki", "kumamoto", "kagosima", "oita",     "miyazaki", "nawa",
};

const std::array<const char*, kSlotCount> SlotCodes = {"01", "04", "07", "10", "13",
                                                       "16", "19", "21", "23"};

std::string AreaNameOf(const std::string& code) {
    const int i = AreaIndexOf(code);
    return i < 0 ? std::string() : AreaNames[i];
}

int AreaIndexOf(const std::string& code) {
    // The comparison is exact, case included: "tokyo" gives 12, "Tokyo" gives -1.
    for (int i = 0; i < kAreaCount; ++i) {
        if (code == AreaCodes[i]) return i;
    }
    return -1;
}

}  // namespace kestrel
