#include "base/page_markers.h"

#include "base/text_normalise.h"

namespace kestrel {

std::string_view TitleWithoutMarkers(std::string_view title) {
    std::string_view t = TrimBlanksView(title);
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view marker : kPageMarkers) {
            if (t.size() < marker.size() || t.substr(t.size() - marker.size()) != marker) continue;
            const size_t at = t.size() - marker.size();
            // Bytes that only look like the marker from the second byte of a character on.
            if (at > 0 && IsTrailByte(t, static_cast<std::ptrdiff_t>(at) + 1)) continue;
            t = TrimBlanksView(t.substr(0, at));
            cut = true;
            break;
        }
    }
    return t;
}

}  // namespace kestrel
