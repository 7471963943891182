/*
 * Files row numbers in two ways at once: in a sorted vector per channel, and in a chain per pair
 * of channel and exact start. A hash table holds the lowest row of each chain and nextSame_ links
 * it to the higher ones, so a look-up hashes once and then follows links. Removal must be given
 * the channel and start the row was added with, since they lead to its chain. The order by
 * position is a cached copy that add and remove mark as stale.
 */
#include "table/channel_start_index.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

// Swapping with an empty vector gives the memory back, which a plain clear() would keep.
void ChannelStartIndex::clear() {
    built_ = false;
    std::vector<Channel>().swap(channels_);
    std::vector<uint32_t>().swap(nextSame_);
    firstRows_.clear();
}

void ChannelStartIndex::FirstRows::clear() {
    std::vector<Slot>().swap(slots_);
    used_ = 0;
}

size_t ChannelStartIndex::FirstRows::home(uint32_t channel, uint64_t key) const {
    // The mask stands for a modulo because the size is a power of two: with 1024 slots the low 10
    // bits of the hash pick the slot.
    return KeyHash()(key ^ (static_cast<uint64_t>(channel) * 0x9E3779B97F4A7C15ULL)) &
           (slots_.size() - 1);
}

size_t ChannelStartIndex::FirstRows::find(uint32_t channel, uint64_t key) const {
    if (slots_.empty()) return kMissing;
    // The probe ends even for an absent pair, because at least half of the slots are free.
    for (size_t i = home(channel, key);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& s = slots_[i];
        if (s.row == kNone) return kMissing;
        if (s.key == key && s.channel == channel) return i;
    }
}

size_t ChannelStartIndex::FirstRows::emplace(uint32_t channel, uint64_t key, uint32_t row,
                                             bool& inserted) {
    // Growing comes before probing because it moves the entries. With 1024 slots, 512 entries fit
    // and the next call doubles the table; slot numbers obtained earlier are then void.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = home(channel, key);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& s = slots_[i];
        if (s.row == kNone) {
            s = Slot{key, channel, row};
            ++used_;
            inserted = true;
            return i;
        }
        if (s.key == key && s.channel == channel) {
            inserted = false;
            return i;
        }
    }
}

void ChannelStartIndex::FirstRows::erase(size_t slot) {
    const size_t mask = slots_.size() - 1;
    // Entries after the hole that could live in it move back, so no look-up stops early.
    size_t hole = slot;
    for (size_t i = (hole + 1) & mask; slots_[i].row != kNone; i = (i + 1) & mask) {
        const size_t want = home(slots_[i].channel, slots_[i].key);
        // Distances wrap with the mask. An entry at slot 7 with home 5 may fill a hole at 6, as 2
        // >= 1; one whose home is 7 stays, as 0 < 1, since a probe for it would never look at slot
        // 6.
        if (((i - want) & mask) >= ((i - hole) & mask)) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

void ChannelStartIndex::FirstRows::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 1024 : old.size() * 2);
    used_ = 0;
    bool inserted = false;
    for (const Slot& s : old) {
        // The larger mask changes the homes, so entries are placed anew. They fill about a quarter
        // of the new table, so emplace does not grow it again here.
        if (s.row != kNone) emplace(s.channel, s.key, s.row, inserted);
    }
}

// The bit pattern is the key, so starts that differ only in their last bit are different starts.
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
    // Growing may move the channels, so a reference from an earlier call must not be kept across
    // this one.
    if (id >= channels_.size()) channels_.resize(id + 1);
    return channels_[id];
}

void ChannelStartIndex::add(uint32_t row, uint32_t channelId, bool hasStart, double start) {
    Channel& c = channel(channelId);
    // Rows added in ascending order are appended without a search; a lower row, such as one that
    // changed channel, is inserted at its place.
    if (c.rows.empty() || c.rows.back() < row) {
        c.rows.push_back(row);
    } else {
        c.rows.insert(std::lower_bound(c.rows.begin(), c.rows.end(), row), row);
    }
    c.orderedValid = false;
    if (row >= nextSame_.size()) nextSame_.resize(row + 1, kNone);
    nextSame_[row] = kNone;
    if (!hasStart) return;
    bool inserted = false;
    const size_t slot = firstRows_.emplace(channelId, Key(start), row, inserted);
    if (inserted) return;
    // Keep the chain in ascending row order; appended rows go to its end.
    uint32_t& first = firstRows_.rowAt(slot);
    // With the chain 4, 9, adding 2 makes 2 the head in the table, while adding 7 stops at 4 and
    // gives 4, 7, 9.
    if (row < first) {
        nextSame_[row] = first;
        first = row;
        return;
    }
    uint32_t at = first;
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
    const size_t slot = firstRows_.find(channelId, Key(start));
    if (slot == FirstRows::kMissing) return;
    uint32_t& first = firstRows_.rowAt(slot);
    // When the head goes, the next row takes over its slot, as channel and key are the same; the
    // slot is freed only with the last row of the chain.
    if (first == row) {
        if (nextSame_[row] == kNone) {
            firstRows_.erase(slot);
        } else {
            first = nextSame_[row];
        }
    } else {
        uint32_t at = first;
        while (nextSame_[at] != kNone && nextSame_[at] != row) at = nextSame_[at];
        // The walk may also have stopped at the end of the chain; a row that is not in it then
        // changes no link of the others.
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
    // The flag catches changes to this channel's rows, the version changes to pos. Every row of
    // the channel must be a valid index into pos.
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
    const size_t slot = firstRows_.find(channelId, Key(start));
    return slot == FirstRows::kMissing ? kNone : firstRows_.rowAtConst(slot);
}

}  // namespace kestrel
