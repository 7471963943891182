// The merge's look-up by channel and start.
#include "table/channel_start_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "base/datetime.h"

namespace kestrel {
namespace {

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Starts of a year of five-minute slots differ almost only in the high half of their bits; cut
// to 32 bits as kestrel.exe's size_t is, the hash must still spread them over the buckets.
TEST(ChannelStartIndex, StartsSpreadOverBucketsAlsoWithA32BitHash) {
    constexpr uint32_t kBuckets = 4096;
    std::vector<int> counts(kBuckets);
    const TDateTime first = EncodeDate(2005, 1, 1);
    const int starts = 365 * 288;
    for (int i = 0; i < starts; ++i) {
        const uint64_t key = Bits(first + i / 288.0);
        ++counts[static_cast<uint32_t>(ChannelStartIndex::KeyHash()(key)) % kBuckets];
    }
    const int mean = starts / static_cast<int>(kBuckets);
    EXPECT_LT(*std::max_element(counts.begin(), counts.end()), 3 * mean);
    EXPECT_GT(*std::min_element(counts.begin(), counts.end()), 0);
    // What the low half alone gives (the library's 32-bit hash of a 64-bit key).
    std::vector<int> low(kBuckets);
    for (int i = 0; i < starts; ++i)
        ++low[static_cast<uint32_t>(Bits(first + i / 288.0)) % kBuckets];
    EXPECT_GT(*std::max_element(low.begin(), low.end()), 3 * mean) << "the fixture shows the fault";
}

TEST(ChannelStartIndex, FindsRowsByChannelAndExactStart) {
    ChannelStartIndex index;
    const TDateTime t = EncodeDate(2005, 1, 5) + EncodeTime(4, 0);
    index.add(0, 1, true, t);
    index.add(1, 1, true, t + 1.0 / 1440);  // a minute later
    index.add(2, 2, true, t);               // another channel
    index.add(3, 1, true, t);               // the same again
    index.add(4, 1, false, 0);              // no start: by channel only
    EXPECT_EQ(index.first(1, t), 0u);
    EXPECT_EQ(index.next(0), 3u);
    EXPECT_EQ(index.next(3), ChannelStartIndex::kNone);
    EXPECT_EQ(index.first(1, t + 1.0 / 1440), 1u);
    EXPECT_EQ(index.first(2, t), 2u);
    EXPECT_EQ(index.first(3, t), ChannelStartIndex::kNone);
    EXPECT_EQ(index.first(1, t + 0.5 / 86400), ChannelStartIndex::kNone);  // exact starts only
    EXPECT_EQ(index.rowsOf(1), (std::vector<uint32_t>{0, 1, 3, 4}));
    index.remove(0, 1, true, t);
    EXPECT_EQ(index.first(1, t), 3u);
}

// Rows added and removed in a fixed pseudo-random order, against a plain model: every look-up
// gives the model's rows of that channel and start, lowest first (removal moves entries back in
// the table; none may get lost or found under another start).
TEST(ChannelStartIndex, LookUpsMatchAModelThroughAddsAndRemoves) {
    ChannelStartIndex index;
    std::map<std::pair<uint32_t, int>, std::set<uint32_t>> model;
    std::map<uint32_t, std::pair<uint32_t, int>> placed;  // row -> channel, start slot
    const TDateTime base = EncodeDate(2005, 1, 1);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (uint32_t step = 0; step < 20000; ++step) {
        const uint32_t row = next() % 3000;
        auto at = placed.find(row);
        if (at != placed.end()) {
            const auto [channel, slot] = at->second;
            index.remove(row, channel, true, base + slot / 288.0);
            model[at->second].erase(row);
            placed.erase(at);
        } else {
            const uint32_t channel = next() % 4;
            const int slot = static_cast<int>(next() % 700);
            index.add(row, channel, true, base + slot / 288.0);
            model[{channel, slot}].insert(row);
            placed[row] = {channel, slot};
        }
    }
    for (const auto& [where, rows] : model) {
        std::vector<uint32_t> got;
        for (uint32_t r = index.first(where.first, base + where.second / 288.0);
             r != ChannelStartIndex::kNone; r = index.next(r)) {
            got.push_back(r);
        }
        EXPECT_EQ(got, std::vector<uint32_t>(rows.begin(), rows.end()))
            << "channel " << where.first << " slot " << where.second;
    }
}

}  // namespace
}  // namespace kestrel
