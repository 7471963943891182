// A region kept the way GDI keeps one: y-x bands.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrel::region {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // excluded
    int32_t bottom = 0;  // excluded
    bool operator==(const Rect&) const = default;
};

// Bands are sorted top to bottom and never overlap; each holds the x-spans covering all of its
// rows, sorted and neither overlapping nor touching. Two touching bands never hold the same
// spans: they are one band. Every union restores this form, so the rectangles come out exactly
// as GetRegionData lists them after CombineRgn with RGN_OR.
class BandedRegion {
  public:
    // CombineRgn(this, this, rectangle region, RGN_OR); an empty rectangle adds nothing.
    void Union(const Rect& rect);

    bool Empty() const { return bands_.empty(); }
    // Band by band from the top, left to right within a band.
    std::vector<Rect> Rects() const;
    // The smallest rectangle holding the region; all zero when it is empty.
    Rect Bounds() const;

  private:
    using Span = std::pair<int32_t, int32_t>;  // left, right (excluded)
    struct Band {
        int32_t top;
        int32_t bottom;
        std::vector<Span> spans;
    };

    void SplitAt(int32_t y);
    static void AddSpan(std::vector<Span>& spans, Span span);
    void Coalesce();

    std::vector<Band> bands_;
};

}  // namespace kestrel::region
