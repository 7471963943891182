#include "slot_page.h"

#include <cstdio>
#include <map>

#include "base/datetime.h"
#include "download/area_table.h"

namespace listing {

const int kSlotHours[kSlotCount] = {1, 4, 7, 10, 13, 16, 19, 21, 23};
const int kSlotEnds[kSlotCount] = {4, 7, 10, 13, 16, 19, 21, 23, 25};

namespace {

constexpr Minute kRowMinutes = 5;

std::string Clock(Minute m) {
    const Minute inDay = ((m % kDayMinutes) + kDayMinutes) % kDayMinutes;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(inDay / 60),
                  static_cast<int>(inDay % 60));
    return buf;
}

std::string HourLabel(int hour) {
    const int h = hour % 24;
    return (h < 5 ? "深夜" : "") + std::to_string(h) + "時";
}

std::string DateHeading(int64_t day) {
    const kestrel::TDateTime d = static_cast<kestrel::TDateTime>(day);
    const kestrel::DateParts p = kestrel::DecodeDate(d);
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    return std::to_string(p.month) + "月" + std::to_string(p.day) + "日(" +
           kWeekdays[kestrel::DayOfWeek(d) - 1] + ")";
}

std::string ProgrammeCell(const Programme& p, Minute from, Minute to, const std::string& link) {
    const Minute rows = (std::min(p.end, to) - std::max(p.start, from)) / kRowMinutes;
    std::string cell = "<TD ROWSPAN=" + std::to_string(rows) + " VALIGN=TOP><B>" + Clock(p.start) +
                       "<BR><A HREF=\"" + link + "\">" + p.title + "</A></B>";
    size_t pos = 0;
    while (pos < p.markers.size()) {
        size_t space = p.markers.find(' ', pos);
        if (space == std::string::npos) space = p.markers.size();
        cell += "<IMG SRC=\"/img/" + p.markers.substr(pos, space - pos) + "\" ALT=\"\">";
        pos = space + 1;
    }
    return cell + "<BR><FONT SIZE=-1>" + p.memo + "<BR>(～" + Clock(p.end) + ")</FONT></TD>";
}

}  // namespace

int SlotIndex(const std::string& code) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (code == kestrel::SlotCodes[i]) return i;
    }
    return -1;
}

Minute SlotFirstMinute(int64_t day, int slot) { return day * kDayMinutes + kSlotHours[slot] * 60; }
Minute SlotLastMinute(int64_t day, int slot) { return day * kDayMinutes + kSlotEnds[slot] * 60; }

std::string FormatMinute(Minute m) {
    const kestrel::DateParts d =
        kestrel::DecodeDate(static_cast<kestrel::TDateTime>(m / kDayMinutes));
    const Minute inDay = m % kDayMinutes;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day,
                  static_cast<int>(inDay / 60), static_cast<int>(inDay % 60));
    return buf;
}

std::string SlotPage(const Schedule& schedule, int area, int64_t day, int slot,
                     const std::string& linkBase) {
    const Minute from = SlotFirstMinute(day, slot);
    const Minute to = SlotLastMinute(day, slot);
    const int rows = static_cast<int>((to - from) / kRowMinutes);
    const std::vector<std::string> channels = schedule.channels(area);

    // The programme whose cell opens in (channel, row).
    std::map<std::pair<int, int>, Programme> opening;
    for (Programme& p : schedule.programmes(area, from, to)) {
        const int row = static_cast<int>((std::max(p.start, from) - from) / kRowMinutes);
        opening.emplace(std::make_pair(p.channel, row), std::move(p));
    }

    const std::string heading = std::string(kestrel::AreaNames[area]) + " " + DateHeading(day) +
                                " " + std::to_string(kSlotHours[slot] % 24) + "時～" +
                                std::to_string(kSlotEnds[slot] % 24) + "時";
    std::string html =
        "<HTML><HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=Shift_JIS\">\r\n<TITLE>" +
        heading + "の番組表</TITLE></HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n<H2>" + heading +
        "</H2>\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2>\r\n<TR><TH WIDTH=48>時間</TH>";
    for (const std::string& name : channels) html += "<TH WIDTH=120><B>" + name + "</B></TH>";
    html += "</TR>\r\n";

    for (int r = 0; r < rows; ++r) {
        html += "<TR>";
        if (r % 12 == 0) {
            html += "<TD ROWSPAN=" + std::to_string(std::min(12, rows - r)) + " ALIGN=CENTER>" +
                    HourLabel(kSlotHours[slot] + r / 12) + "</TD>";
        }
        for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
            auto it = opening.find({c, r});
            if (it == opening.end()) continue;
            const std::string link = linkBase + "prog/" + kestrel::AreaCodes[area] + "/" +
                                     std::to_string(it->second.id) + ".html";
            html += ProgrammeCell(it->second, from, to, link);
        }
        html += "</TR>\r\n";
    }
    html += "</TABLE>\r\n<P><A HREF=\"/\">地域一覧へ</A></P>\r\n</BODY></HTML>\r\n";
    return html;
}

}  // namespace listing
