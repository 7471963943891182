// What the listing pages say with image markers, which the parse stage appends to a programme's
// title as bracketed words (【再】 and so on), as XMLTV elements: readers match series by title,
// record new episodes only and colour genres by these, not by words inside the title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Bit i: the page marker kPageMarkers[i] (base/page_markers.h).
using PageMarkerSet = uint32_t;

// The title without any whole page marker of the list, trimmed, and the markers it held.
std::string TitleAndMarkers(std::string_view title, PageMarkerSet& markers);

// The elements the markers stand for, in the XMLTV DTD's order, each at most once, indented as
// a programme's children.
std::string MarkerCategories(PageMarkerSet markers);  // the <category> elements
std::string MarkerFlags(PageMarkerSet markers);       // from <audio> to <subtitles>

// The description without a trailing "(～h:mm)", the end the page gave, trimmed.
std::string_view WithoutListedEnd(std::string_view memo);

}  // namespace kestrel
