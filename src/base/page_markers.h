// The bracketed words a listing page's image markers add to a programme's title (【再】 for a
// repeat and so on), and a title read without them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrel {

inline constexpr size_t kPageMarkerCount = 8;
inline constexpr std::array<std::string_view, kPageMarkerCount> kPageMarkers = {
    "【文字】", "【終】", "【再】", "【新】", "【手話】", "【二】", "【天気】", "【ニュース】",
};

// The title trimmed, without the page markers (and blanks between them) at its end: the same
// programme listed once as new and once as a repeat reads the same.
std::string_view TitleWithoutMarkers(std::string_view title);

}  // namespace kestrel
