/*
 * Builds the HTML table for one area, day and time slot from a Schedule. SlotPage turns the slot
 * into a minute range, files each programme under the channel and five-minute row where its cell
 * opens, then writes the rows in order, so a cell appears once and its rowspan covers the rows
 * below. Minutes count from day 0, which lets a slot run past midnight without special handling.
 * The slot tables here and the area and slot codes from base/area_table.h are indexed by the same
 * numbers and must stay in step.
 */
#include "slot_page.h"

#include <cstdio>
#include <map>

#include "base/area_table.h"
#include "base/datetime.h"

namespace listing {

const int kSlotHours[kSlotCount] = {1, 4, 7, 10, 13, 16, 19, 21, 23};
const int kSlotEnds[kSlotCount] = {4, 7, 10, 13, 16, 19, 21, 23, 25};

namespace {

// The hour cells in SlotPage assume 12 rows to the hour, so a change here means changing those
// literals too.
constexpr Minute kRowMinutes = 5;

std::string Clock(Minute m) {
    // The second modulo brings a negative remainder back into the day: -30 becomes 1410 and prints
    // as 23:30.
    const Minute inDay = ((m % kDayMinutes) + kDayMinutes) % kDayMinutes;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(inDay / 60),
                  static_cast<int>(inDay % 60));
    return buf;
}

// 0 to 3 o'clock are shown as the late night.
std::string HourLabel(int hour) {
    // The last slot counts on past midnight, so its second row of hours arrives as 24 and is shown
    // as 0.
    const int h = hour % 24;
    return (h < 4 ? "深夜" : "") + std::to_string(h) + "時";
}

std::string DateHeading(int64_t day) {
    const kestrel::TDateTime d = static_cast<kestrel::TDateTime>(day);
    const kestrel::DateParts p = kestrel::DecodeDate(d);
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    // DayOfWeek counts from 1 for Sunday, hence the step down to the array's index.
    return std::to_string(p.month) + "月" + std::to_string(p.day) + "日(" +
           kWeekdays[kestrel::DayOfWeek(d) - 1] + ")";
}

// Leaves the tag open: the caller adds the colour and the closing bracket.
std::string Spans(Minute rows) {
    return "<td rowspan=\"" + std::to_string(rows) + "\" colspan=\"1\" valign=\"top\"";
}

std::string ProgrammeCell(const Programme& p, Minute from, Minute to, const std::string& link) {
    // The span is clipped to the page, while the clock text keeps the real start. On a page from
    // 4:00 to 7:00, a programme from 3:30 to 5:00 gets (300 - 240) / 5 = 12 rows and still reads
    // 3:30.
    const Minute rows = (std::min(p.end, to) - std::max(p.start, from)) / kRowMinutes;
    if (p.offAir) return Spans(rows) + " bgcolor=\"#cccccc\">" + p.title + "</td>";
    std::string cell = Spans(rows) + " bgcolor=\"#ffffe0\"><b>" + Clock(p.start) +
                       "</b> <a href='" + link + "'><b>" + p.title + "</b></a>";
    size_t pos = 0;
    // Each space-separated word names one image. After the last word, pos lands one past the end
    // and stops the loop.
    while (pos < p.markers.size()) {
        size_t space = p.markers.find(' ', pos);
        if (space == std::string::npos) space = p.markers.size();
        cell += "<img src=\"/img/" + p.markers.substr(pos, space - pos) +
                "\" width=\"14\" height=\"14\" alt=\"\">";
        pos = space + 1;
    }
    const std::string end = p.showsEnd ? "(～" + Clock(p.end) + ")" : "";
    if (!p.memo.empty() || !end.empty()) cell += "<br>\r\n<small>" + p.memo + end + "</small>";
    return cell + "</td>";
}

std::string PageLink(const std::string& base, int area, int64_t day, int slot) {
    return base + kestrel::AreaCodes[area] + "/table/" +
           kestrel::FormatMmdd(static_cast<kestrel::TDateTime>(day)) + kestrel::SlotCodes[slot] +
           "tb.htm";
}

}  // namespace

int SlotIndex(const std::string& code) {
    // The match is on the exact text, so an hour without its leading zero gives -1.
    for (int i = 0; i < kSlotCount; ++i) {
        if (code == kestrel::SlotCodes[i]) return i;
    }
    return -1;
}

// For the last slot these give minutes 1380 and 1500 of the day, the second lying an hour into the
// next day.
Minute SlotFirstMinute(int64_t day, int slot) { return day * kDayMinutes + kSlotHours[slot] * 60; }
Minute SlotLastMinute(int64_t day, int slot) { return day * kDayMinutes + kSlotEnds[slot] * 60; }

std::string FormatMinute(Minute m) {
    const kestrel::DateParts d =
        kestrel::DecodeDate(static_cast<kestrel::TDateTime>(m / kDayMinutes));
    // Unlike Clock, this does not wrap negative values, so m has to be 0 or later.
    const Minute inDay = m % kDayMinutes;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day,
                  static_cast<int>(inDay / 60), static_cast<int>(inDay % 60));
    return buf;
}

std::string SlotPage(const Schedule& schedule, int area, int64_t day, int slot,
                     const std::string& linkBase, int leftOut) {
    const Minute from = SlotFirstMinute(day, slot);
    const Minute to = SlotLastMinute(day, slot);
    // 36 rows for a three-hour slot, 24 for a two-hour one.
    const int rows = static_cast<int>((to - from) / kRowMinutes);
    const std::vector<std::string> channels = schedule.channels(area);

    // The programme whose cell opens in (channel, row).
    std::map<std::pair<int, int>, Programme> opening;
    for (Programme& p : schedule.programmes(area, from, to)) {
        if (p.channel == leftOut) continue;
        // A programme already running when the page starts opens in row 0; one starting 30 minutes
        // in opens in row 6. If two land on the same channel and row, emplace keeps the first.
        const int row = static_cast<int>((std::max(p.start, from) - from) / kRowMinutes);
        opening.emplace(std::make_pair(p.channel, row), std::move(p));
    }

    const std::string slotText = std::to_string(kSlotHours[slot] % 24) + "時～" +
                                 std::to_string(kSlotEnds[slot] % 24) + "時";
    std::string html =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html "
        "lang=\"ja\">\r\n"
        "<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<title>テレビ番組表 " +
        std::string(kestrel::AreaNames[area]) + " " + DateHeading(day) + " " + slotText +
        "</title>\r\n</head>\r\n<body bgcolor=\"#ffffff\">\r\n<h1>" + kestrel::AreaNames[area] +
        " 地上波 番組表</h1>\r\n<p class=\"nav\">";
    // The slots follow on from one another across days: before the 1 o'clock slot comes the 23
    // o'clock slot of the previous day, and the reverse going forward.
    const int64_t prevDay = slot == 0 ? day - 1 : day;
    const int prevSlot = slot == 0 ? kSlotCount - 1 : slot - 1;
    const int64_t nextDay = slot == kSlotCount - 1 ? day + 1 : day;
    const int nextSlot = slot == kSlotCount - 1 ? 0 : slot + 1;
    html += "<a href='" + PageLink(linkBase, area, prevDay, prevSlot) +
            "'>&lt;&lt; 前へ</a>&nbsp;|&nbsp;" + DateHeading(day) + " <b>" + slotText +
            "</b>&nbsp;|&nbsp;<a href='" + PageLink(linkBase, area, nextDay, nextSlot) +
            "'>次へ &gt;&gt;</a></p>\r\n";
    html +=
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" class=\"list\">\r\n"
        "<tr class=\"head\" bgcolor=\"#336699\">\r\n<th>&nbsp;</th>\r\n";
    static const int kChannelNumbers[] = {1, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20};
    for (size_t c = 0; c < channels.size(); ++c) {
        // The same test as for the programmes above, so heading and cells vanish together. Numbers
        // and cells go by the channel's own index, so the other channels keep theirs.
        if (static_cast<int>(c) == leftOut) continue;
        html += "<th><b>" + channels[c] + "</b><br><small>" +
                std::to_string(kChannelNumbers[c % 12]) + "ch</small></th>\r\n";
    }
    html += "</tr>\r\n";

    for (int r = 0; r < rows; ++r) {
        html += "<tr>";
        // The hour cell has to be written before the programme cells to stand in the first column.
        if (r % 12 == 0) {
            html += "\r\n<td rowspan=\"" + std::to_string(std::min(12, rows - r)) +
                    "\" colspan=\"1\" align=\"center\" valign=\"top\" bgcolor=\"#d0d0ff\">" +
                    HourLabel(kSlotHours[slot] + r / 12) + "</td>";
        }
        for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
            auto it = opening.find({c, r});
            // Nothing is written where no programme opens, because a cell from a row above is
            // expected to span this place. A gap in a channel's programmes would let the cells to
            // its right slide left.
            if (it == opening.end()) continue;
            const std::string link = linkBase + "prog/" + kestrel::AreaCodes[area] + "/" +
                                     std::to_string(it->second.id) + ".html";
            html += "\r\n" + ProgrammeCell(it->second, from, to, link);
        }
        html += "</tr>\r\n";
    }
    html += "</table>\r\n<p><a href=\"/\">地域一覧へ</a></p>\r\n</body>\r\n</html>\r\n";
    return html;
}

}  // namespace listing
