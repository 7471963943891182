/*
 * Builds the download stage's log and detail texts and works out its progress percentage. The
 * start, end and failure lines share LogDate, while the detail line formats its own date with
 * two-digit month and day; both take the weekday name from the platform layer.
 */
#include "download/download_texts.h"

#include <cmath>
#include <cstdio>

#include "platform/services.h"

namespace kestrel {

namespace {

std::string WeekdayInParentheses(TDateTime day) {
    return "(" + platform::Loc().shortDayName(DayOfWeek(day)) + ")";
}

long WholeDays(TDateTime day) { return std::lround(std::floor(day)); }

}  // namespace

std::string LogDate(TDateTime day) {
    const DateParts d = DecodeDate(day);
    return std::to_string(d.month) + "月" + std::to_string(d.day) + "日" +
           WeekdayInParentheses(day);
}

std::string DownloadStartLine(TDateTime windowStart, TDateTime windowEnd) {
    return "ケストレル " + LogDate(windowStart) + "～" + LogDate(windowEnd) + "ダウンロード開始";
}

std::string DownloadEndLine(TDateTime windowStart, TDateTime windowEnd) {
    return "ケストレル " + LogDate(windowStart) + "～" + LogDate(windowEnd) + "ダウンロード終了";
}

std::string DownloadFailedLine(TDateTime day, const std::string& cacheFileName) {
    return LogDate(day) + "ダウンロード失敗(" + cacheFileName + ")";
}

std::string DownloadDetail(const std::string& areaName, TDateTime day) {
    const DateParts d = DecodeDate(day);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", d.month);
    std::string text = areaName + "  " + digits + "月";
    std::snprintf(digits, sizeof digits, "%02d", d.day);
    return text + digits + "日" + WeekdayInParentheses(day) + "をダウンロード中...";
}

int DownloadProgress(TDateTime day, TDateTime windowStart, TDateTime windowEnd) {
    // Whole days, so the quotient is exact and truncation never lands one below.
    const long done = WholeDays(day) - WholeDays(windowStart) + 1;
    // The 2 keeps the last day below 100: with an end of start + 28, span is 30, so the first day
    // gives 100 / 30 = 3 and the last 2900 / 30 = 96.
    const long span = WholeDays(windowEnd) - WholeDays(windowStart) + 2;
    if (span <= 0) return 0;
    return static_cast<int>(done * 100 / span);
}

std::string SiteRefusedLine(int status) {
    return "サイトが接続を拒否しているためダウンロードを中断しました (HTTP " +
           std::to_string(status) + ")";
}

}  // namespace kestrel
