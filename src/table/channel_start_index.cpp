#include "table/channel_start_index.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

void ChannelStartIndex::clear() {
    built_ = false;
    std::vector<Channel>().swap(channels_);
    std::vector<uint32_t>().swap(nextSame_);
}

uint64_t ChannelStartIndex::Key(double start) {
    if (start == 0) start = 0;  // -0 equals 0
    uint64_t bits;
    std::memcpy(&bits, &start, sizeof bits);
    return bits;
}

size_t ChannelStartIndex::KeyHash::operator()(uint64_t key) const {
    // The finaliser of SplitMix64: every input bit reaches every output bit.
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ULL;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBULL;
    key ^= key >> 31;
    return static_cast<size_t>(key);
}

ChannelStartIndex::Channel& ChannelStartIndex::channel(uint32_t id) {
    if (id >= channels_.size()) channels_.resize(id + 1);
    return channels_[id];
}

void ChannelStartIndex::add(uint32_t row, uint32_t channelId, bool hasStart, double start) {
    Channel& c = channel(channelId);
    if (c.rows.empty() || c.rows.back() < row) {
        c.rows.push_back(row);
    } else {
        c.rows.insert(std::lower_bound(c.rows.begin(), c.rows.end(), row), row);
    }
    c.orderedValid = false;
    if (row >= nextSame_.size()) nextSame_.resize(row + 1, kNone);
    nextSame_[row] = kNone;
    if (!hasStart) return;
    auto [it, inserted] = c.firstByStart.try_emplace(Key(start), row);
    if (inserted) return;
    // Keep the chain in ascending row order; appended rows go to its end.
    if (row < it->second) {
        nextSame_[row] = it->second;
        it->second = row;
        return;
    }
    uint32_t at = it->second;
    while (nextSame_[at] != kNone && nextSame_[at] < row) at = nextSame_[at];
    nextSame_[row] = nextSame_[at];
    nextSame_[at] = row;
}

void ChannelStartIndex::remove(uint32_t row, uint32_t channelId, bool hasStart, double start) {
    Channel& c = channel(channelId);
    auto pos = std::lower_bound(c.rows.begin(), c.rows.end(), row);
    if (pos != c.rows.end() && *pos == row) c.rows.erase(pos);
    c.orderedValid = false;
    if (!hasStart) return;
    auto it = c.firstByStart.find(Key(start));
    if (it == c.firstByStart.end()) return;
    if (it->second == row) {
        if (nextSame_[row] == kNone) {
            c.firstByStart.erase(it);
        } else {
            it->second = nextSame_[row];
        }
    } else {
        uint32_t at = it->second;
        while (nextSame_[at] != kNone && nextSame_[at] != row) at = nextSame_[at];
        if (nextSame_[at] == row) nextSame_[at] = nextSame_[row];
    }
    nextSame_[row] = kNone;
}

const std::vector<uint32_t>& ChannelStartIndex::rowsOf(uint32_t channelId) const {
    static const std::vector<uint32_t> kEmpty;
    return channelId < channels_.size() ? channels_[channelId].rows : kEmpty;
}

const std::vector<uint32_t>& ChannelStartIndex::rowsInOrder(uint32_t channelId, uint64_t version,
                                                            const std::vector<uint32_t>& pos) {
    Channel& c = channel(channelId);
    if (!c.orderedValid || c.orderedVersion != version) {
        c.ordered = c.rows;
        std::sort(c.ordered.begin(), c.ordered.end(),
                  [&](uint32_t a, uint32_t b) { return pos[a] < pos[b]; });
        c.orderedVersion = version;
        c.orderedValid = true;
    }
    return c.ordered;
}

uint32_t ChannelStartIndex::first(uint32_t channelId, double start) const {
    if (channelId >= channels_.size()) return kNone;
    const auto& map = channels_[channelId].firstByStart;
    auto it = map.find(Key(start));
    return it == map.end() ? kNone : it->second;
}

}  // namespace kestrel
