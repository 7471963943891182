// The About box's two links: the author's home page, where the latest version is, and the support
// board.
#pragma once

namespace kestrel::ui {

inline constexpr const char* kHomePageUrl = "http://hayabusa-kobo.example/kestrel/";
inline constexpr const char* kSupportBoardUrl = "http://hayabusa-kobo.example/bbs/";

}  // namespace kestrel::ui
