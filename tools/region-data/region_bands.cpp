/*
 * Builds a region one rectangle at a time and lists it as rectangles. A union first cuts the bands
 * at the rectangle's top and bottom, then widens the covered bands and fills uncovered rows, and
 * finally joins neighbours that have become equal. Listing and bounds rely on the sorted order
 * that this leaves behind.
 */
#include "region_bands.h"

#include <algorithm>

namespace kestrel::region {

// A y on a band's edge cuts nothing. Bands never overlap, so at most one can hold y inside it and
// the search ends there.
void BandedRegion::SplitAt(int32_t y) {
    for (size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].top < y && y < bands_[i].bottom) {
            Band lower = bands_[i];
            lower.top = y;
            bands_[i].bottom = y;
            bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(lower));
            return;
        }
    }
}

void BandedRegion::AddSpan(std::vector<Span>& spans, Span span) {
    // Spans that overlap or touch the new one melt into it.
    auto first = std::find_if(spans.begin(), spans.end(),
                              [&](const Span& s) { return s.second >= span.first; });
    // With nothing to melt, first equals last and the span is simply inserted in order. Adding 2-4
    // to 0-2 and 6-8 takes in the first, stops at 6, and leaves 0-4 and 6-8.
    auto last = first;
    while (last != spans.end() && last->first <= span.second) {
        span.first = std::min(span.first, last->first);
        span.second = std::max(span.second, last->second);
        ++last;
    }
    spans.insert(spans.erase(first, last), span);
}

void BandedRegion::Coalesce() {
    std::vector<Band> merged;
    merged.reserve(bands_.size());
    for (Band& band : bands_) {
        // Comparing with the last merged band lets a whole run of equal bands collapse in one
        // pass; the row check keeps bands with a gap between them apart.
        if (!merged.empty() && merged.back().bottom == band.top &&
            merged.back().spans == band.spans) {
            merged.back().bottom = band.bottom;
        } else {
            merged.push_back(std::move(band));
        }
    }
    bands_ = std::move(merged);
}

void BandedRegion::Union(const Rect& rect) {
    // This also guarantees that each band has at least one span, which Bounds() needs.
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    SplitAt(rect.top);
    SplitAt(rect.bottom);

    // Every band now lies wholly inside or wholly outside the rectangle's rows; the rows of the
    // rectangle that no band covers get bands of their own.
    std::vector<Band> out;
    out.reserve(bands_.size() + 2);
    int32_t y = rect.top;  // first row of the rectangle not yet given a band
    const Span span{rect.left, rect.right};
    for (Band& band : bands_) {
        if (band.bottom <= rect.top || band.top >= rect.bottom) {
            // The rectangle's remaining rows must go in before the first band below it to keep the
            // order; moving y to the end stops them from being added twice.
            if (band.top >= rect.bottom && y < rect.bottom) {
                out.push_back({y, rect.bottom, {span}});
                y = rect.bottom;
            }
            out.push_back(std::move(band));
            continue;
        }
        // Fills the gap above this band. For bands on rows 0-1 and 3-4 and a rectangle on rows
        // 0-4, y is 1 at the second band, so rows 1-3 get a new one.
        if (y < band.top) out.push_back({y, band.top, {span}});
        AddSpan(band.spans, span);
        y = band.bottom;
        out.push_back(std::move(band));
    }
    if (y < rect.bottom) out.push_back({y, rect.bottom, {span}});
    bands_ = std::move(out);
    Coalesce();
}

std::vector<Rect> BandedRegion::Rects() const {
    std::vector<Rect> rects;
    for (const Band& band : bands_) {
        for (const Span& s : band.spans)
            rects.push_back({s.first, band.top, s.second, band.bottom});
    }
    return rects;
}

Rect BandedRegion::Bounds() const {
    if (bands_.empty()) return {};
    Rect r{bands_.front().spans.front().first, bands_.front().top,
           bands_.front().spans.back().second, bands_.back().bottom};
    for (const Band& band : bands_) {
        r.left = std::min(r.left, band.spans.front().first);
        r.right = std::max(r.right, band.spans.back().second);
    }
    return r;
}

}  // namespace kestrel::region
