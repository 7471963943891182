#include "progress_background.h"

#include <algorithm>

#include "marble.h"
#include "rgb_canvas.h"

namespace kestrel::art {
namespace {

// The card: a tab on rows 2 to 32 whose right edge slants from column 146 to 165, over a body on
// rows 33 to 181, columns 1 to 443.
constexpr int32_t kLeft = 1;
constexpr int32_t kTabTop = 2;
constexpr int32_t kBodyTop = 33;
constexpr int32_t kBottom = 181;
constexpr int32_t kRight = 443;
constexpr int32_t kTabTopRight = 146;
constexpr int32_t kTabFootRight = 165;
// Corner radii; with these the outline comes out as 34 region rectangles.
constexpr int32_t kTabRadius = 9;
constexpr int32_t kBodyRadius = 11;

constexpr uint32_t kOutline = 0x303848;
constexpr uint32_t kInnerRing = 0x8C94A4;

int32_t ISqrt(int32_t n) {
    int32_t r = 0;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// How far row `i` of a rounded corner (0 = the outermost row) stands in from the straight edge:
// a circle of the radius through the pixel centres, rounded to whole pixels.
int32_t CornerInset(int32_t radius, int32_t i) {
    if (i < 0 || i >= radius) return 0;
    const int32_t dy2 = 2 * (radius - i) - 1;
    const int32_t r2 = 2 * radius;
    return radius - (ISqrt(r2 * r2 - dy2 * dy2) + 1) / 2;
}

bool Inside(int32_t x, int32_t y) {
    int32_t first = 0;
    int32_t last = 0;
    return CardSpan(y, first, last) && first <= x && x <= last;
}

// Outline where a neighbour lies outside the card, a softer ring one pixel further in.
int32_t DistanceToEdge(int32_t x, int32_t y) {
    for (int32_t d = 1; d <= 2; ++d) {
        for (int32_t dy = -d; dy <= d; ++dy) {
            for (int32_t dx = -d; dx <= d; ++dx) {
                if (!Inside(x + dx, y + dy)) return d;
            }
        }
    }
    return 3;
}

}  // namespace

bool CardSpan(int32_t y, int32_t& first, int32_t& last) {
    if (y >= kTabTop && y < kBodyTop) {
        const int32_t rows = kBodyTop - 1 - kTabTop;
        const int32_t travel = kTabFootRight - kTabTopRight;
        first = kLeft + CornerInset(kTabRadius, y - kTabTop);
        last = kTabTopRight + (travel * (y - kTabTop) + rows / 2) / rows;
        return true;
    }
    if (y >= kBodyTop && y <= kBottom) {
        const int32_t bottomInset = CornerInset(kBodyRadius, kBottom - y);
        first = kLeft + bottomInset;
        last = kRight - std::max(bottomInset, CornerInset(kBodyRadius, y - kBodyTop));
        return true;
    }
    return false;
}

region::Picture DrawProgressBackground() {
    RgbCanvas canvas(kBackgroundWidth, kBackgroundHeight, kSilver);
    for (int32_t y = 0; y < kBackgroundHeight; ++y) {
        int32_t first = 0;
        int32_t last = 0;
        if (!CardSpan(y, first, last)) continue;
        for (int32_t x = first; x <= last; ++x) {
            const int32_t d = DistanceToEdge(x, y);
            uint32_t rgb = d == 1 ? kOutline : d == 2 ? kInnerRing : MarbleColour(x, y);
            if (rgb == kSilver) rgb ^= 1;  // the card must never take the background's value
            canvas.Set(x, y, rgb);
        }
    }
    return canvas.picture();
}

}  // namespace kestrel::art
