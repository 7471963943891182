/*
 * Collects time spans per area and channel and turns them into sorted, joined lists that can be
 * searched by time. CoveredSpans::Of copies the flagged areas' spans into a ChannelSpans and joins
 * them there, so the collected spans stay and can be asked again with other flags.
 */
#include "run/covered_spans.h"

#include <algorithm>

namespace kestrel {

JoinedSpans::JoinedSpans(std::vector<TimeSpan> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    for (const TimeSpan& s : spans) {
        if (!(s.end > s.start)) continue;  // holds no instant
        // Touching spans join too: [1, 2) and [2, 3) become [1, 3). The max below keeps the longer
        // end when a span lies within the one before.
        if (!spans_.empty() && s.start <= spans_.back().end) {
            spans_.back().end = std::max(spans_.back().end, s.end);
        } else {
            spans_.push_back(s);
        }
    }
}

bool JoinedSpans::Covers(TDateTime t) const {
    // The last span that starts at or before t.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), t,
                               [](TDateTime v, const TimeSpan& s) { return v < s.start; });
    if (it == spans_.begin()) return false;
    // The spans are disjoint, so an earlier one has ended before this one starts and need not be
    // looked at.
    return t < std::prev(it)->end;
}

void ChannelSpans::Add(const std::string& channel, const std::vector<TimeSpan>& spans) {
    std::vector<TimeSpan>& to = collected_[channel];
    to.insert(to.end(), spans.begin(), spans.end());
}

void ChannelSpans::Join() {
    for (auto& [channel, spans] : collected_) {
        JoinedSpans joined(std::move(spans));
        // A channel with only empty spans gets no entry, so Find gives nullptr for it.
        if (!joined.Spans().empty()) joined_.emplace(channel, std::move(joined));
    }
    collected_.clear();
}

const JoinedSpans* ChannelSpans::Find(std::string_view channel) const {
    auto it = joined_.find(channel);
    return it == joined_.end() ? nullptr : &it->second;
}

void CoveredSpans::Add(int area, const std::string& channel, TimeSpan span) {
    if (area < 0 || area >= kAreaCount) return;
    areas_[static_cast<size_t>(area)][channel].push_back(span);
}

ChannelSpans CoveredSpans::Of(const AreaFlags& areas) const {
    ChannelSpans out;
    for (int a = 0; a < kAreaCount; ++a) {
        if (!areas[static_cast<size_t>(a)]) continue;
        for (const auto& [channel, spans] : areas_[static_cast<size_t>(a)]) out.Add(channel, spans);
    }
    out.Join();
    return out;
}

void CoveredSpans::clear() {
    for (auto& area : areas_) area.clear();
}

}  // namespace kestrel
