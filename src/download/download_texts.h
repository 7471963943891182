// The texts the download stage writes to the log, the detail line and the progress bar.
#pragma once

#include <string>

#include "base/datetime.h"

namespace kestrel {

// m"月"d"日"(aaa): 1月5日(水).
std::string LogDate(TDateTime day);
// "ケストレル " + start + "～" + end + "ダウンロード開始" (or "ダウンロード終了").
std::string DownloadStartLine(TDateTime windowStart, TDateTime windowEnd);
std::string DownloadEndLine(TDateTime windowStart, TDateTime windowEnd);
// Date + "ダウンロード失敗(" + cache file name + ")".
std::string DownloadFailedLine(TDateTime day, const std::string& cacheFileName);
// "サイトが接続を拒否しているためダウンロードを中断しました (HTTP " + status + ")".
std::string SiteRefusedLine(int status);
// Area name + "  "mm"月"dd"日"(aaa)"をダウンロード中...".
std::string DownloadDetail(const std::string& areaName, TDateTime day);
// Whole part of (Day - Start + 1) / (End - Start + 2) x 100.
int DownloadProgress(TDateTime day, TDateTime windowStart, TDateTime windowEnd);

}  // namespace kestrel
