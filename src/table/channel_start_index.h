// Records of a programme table by channel, and by channel and exact start: what the merge of the
// build stage looks up once per area record. Rows are the table's row numbers; channels are the
// table's channel ids.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // The first row of each channel and start, in one open-addressed table (linear probing,
    // deletion by shifting back): no allocation per entry, which a data set file of a million
    // records would otherwise pay a million times on loading and again on freeing.
    class FirstRows {
      public:
        static constexpr size_t kMissing = SIZE_MAX;
        void clear();
        size_t find(uint32_t channel, uint64_t key) const;
        // The slot of (channel, key), made with `row` when there is none; inserted tells which.
        size_t emplace(uint32_t channel, uint64_t key, uint32_t row, bool& inserted);
        void erase(size_t slot);
        uint32_t& rowAt(size_t slot) { return slots_[slot].row; }
        uint32_t rowAtConst(size_t slot) const { return slots_[slot].row; }

      private:
        struct Slot {
            uint64_t key = 0;
            uint32_t channel = 0;
            uint32_t row = kNone;  // kNone: the slot is free
        };
        size_t home(uint32_t channel, uint64_t key) const;
        void grow();

        std::vector<Slot> slots_;  // a power of two in size, at most half full
        size_t used_ = 0;
    };

    struct Channel {
        std::vector<uint32_t> rows;
        std::vector<uint32_t> ordered;
        uint64_t orderedVersion = 0;
        bool orderedValid = false;
    };
    static uint64_t Key(double start);
    Channel& channel(uint32_t id);

    bool built_ = false;
    std::vector<Channel> channels_;  // by channel id
    FirstRows firstRows_;
    std::vector<uint32_t> nextSame_;  // by row: next row of the same channel and start
};

}  // namespace kestrel
