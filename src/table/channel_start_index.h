// Records of a programme table by channel, and by channel and exact start: what the merge of the
// build stage looks up once per area record. Rows are the table's row numbers; channels are the
// table's channel ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrel {

class ChannelStartIndex {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void clear();
    bool built() const { return built_; }
    void setBuilt() { built_ = true; }

    // A row without a start is kept under its channel only.
    void add(uint32_t row, uint32_t channel, bool hasStart, double start);
    void remove(uint32_t row, uint32_t channel, bool hasStart, double start);

    // The channel's rows, lowest row number first.
    const std::vector<uint32_t>& rowsOf(uint32_t channel) const;
    // The same rows ordered by pos[row]; rebuilt when `version` differs from the last call's.
    const std::vector<uint32_t>& rowsInOrder(uint32_t channel, uint64_t version,
                                             const std::vector<uint32_t>& pos);
    // The lowest row with this channel and start, then the next higher one; kNone after the last.
    uint32_t first(uint32_t channel, double start) const;
    uint32_t next(uint32_t row) const { return row < nextSame_.size() ? nextSame_[row] : kNone; }

    // Mixes all 64 bits of a start's key into the hash: a 32-bit std::hash keeps only the low
    // half, which is nearly the same for every start of a data set.
    struct KeyHash {
        size_t operator()(uint64_t key) const;
    };

  private:
    struct Channel {
        std::vector<uint32_t> rows;
        std::unordered_map<uint64_t, uint32_t, KeyHash> firstByStart;
        std::vector<uint32_t> ordered;
        uint64_t orderedVersion = 0;
        bool orderedValid = false;
    };
    static uint64_t Key(double start);
    Channel& channel(uint32_t id);

    bool built_ = false;
    std::vector<Channel> channels_;   // by channel id
    std::vector<uint32_t> nextSame_;  // by row: next row of the same channel and start
};

}  // namespace kestrel
