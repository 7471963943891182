// The areas as the grabber's users name them: by code, or by the JIS X 0401 prefecture number
// (1 Hokkaido to 47 Okinawa), with English names for the dialogue and the progress lines.
#pragma once

#include <string>

namespace kestrel {

// The area's index in the area table by its code ("tokyo") or its JIS number ("13", "01");
// -1 when there is none.
int FindArea(const std::string& codeOrNumber);

// The JIS number of the area with that index (0 to kAreaCount - 1).
int AreaJisNumber(int area);
// The index of the area with that JIS number; -1 when there is none.
int AreaOfJisNumber(int jisNumber);
// "Tokyo", "Hokkaido".
const char* AreaEnglishName(int area);

}  // namespace kestrel
