// What a run re-read of the site: for each area and channel, the spans of time that the pages
// fetched whole in this run listed programmes of that channel for. The parse stage adds them,
// the build stage asks them which records of a data set file the site was asked about again.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/area_table.h"
#include "base/datetime.h"

namespace kestrel {

// [start, end): a time inside it is at or after start and before end.
struct TimeSpan {
    TDateTime start = 0, end = 0;
};

// One channel's spans, sorted and joined: no two overlap or touch.
class JoinedSpans {
  public:
    JoinedSpans() = default;
    explicit JoinedSpans(std::vector<TimeSpan> spans);
    bool Covers(TDateTime t) const;
    const std::vector<TimeSpan>& Spans() const { return spans_; }

  private:
    std::vector<TimeSpan> spans_;
};

// The spans of a set of areas joined by channel name.
class ChannelSpans {
  public:
    void Add(const std::string& channel, const std::vector<TimeSpan>& spans);
    void Join();  // after the last Add
    // nullptr when no page of the areas listed the channel.
    const JoinedSpans* Find(std::string_view channel) const;
    bool empty() const { return joined_.empty(); }

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<TimeSpan>> collected_;
    std::unordered_map<std::string, JoinedSpans, Hash, std::equal_to<>> joined_;
};

class CoveredSpans {
  public:
    // A span of a channel of the area with that index; channel is the name as a programme
    // file stores it. A span that does not end after its start covers nothing.
    void Add(int area, const std::string& channel, TimeSpan span);
    ChannelSpans Of(const AreaFlags& areas) const;
    void clear();

  private:
    std::array<std::unordered_map<std::string, std::vector<TimeSpan>>, kAreaCount> areas_;
};

}  // namespace kestrel
