// Records of a data set file that this run's pages no longer list: a programme the site moved
// (a new start) or dropped leaves its old record behind, which the host would show beside the
// new one. Only what this run re-read is judged; a record the host marked moves with its
// programme or stays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/datetime.h"
#include "table/programme_record.h"

namespace kestrel {

class ChannelSpans;
class ProgrammeTable;

// This run's area records of one data set, by channel.
class RunProgrammes {
  public:
    struct Programme {
        TDateTime start = 0, end = 0;
        std::string plainTitle;  // without page markers (TitleWithoutMarkers)
    };
    struct Channel {
        std::vector<Programme> byStart;   // ascending; equal starts in the order added
        std::vector<TDateTime> endsUpTo;  // by place: the latest end up to that programme
        bool Has(TDateTime start) const;
        // The latest end of the programmes at that start (0 when none gives one), and the first
        // start after it (kNoStart when none).
        TDateTime EndAt(TDateTime start) const;
        TDateTime NextStart(TDateTime start) const;
        static constexpr TDateTime kNoStart = 1e9;
        // The first programme (by start) whose time overlaps [start, end) and whose title reads
        // the same as `title`, page markers aside; nullptr when none does.
        const Programme* SameTitleOver(TDateTime start, TDateTime end,
                                       std::string_view title) const;
    };

    // channel is the name as the programme file stores it.
    void Add(const ProgrammeRecord& record);
    void Seal();  // after the last Add
    const Channel* Find(std::string_view channel) const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Channel, Hash, std::equal_to<>> channels_;
};

// [start, end) overlap; a record that ends at or before its start is the instant of its start.
bool TimesOverlap(TDateTime start1, TDateTime end1, TDateTime start2, TDateTime end2);

struct StaleCounts {
    size_t removed = 0;  // unmarked stale records
    size_t moved = 0;    // marked ones whose marks went to the programme's new record
    size_t kept = 0;     // marked ones left as they were
    size_t endsCut = 0;  // ends that reached into a later programme of this run
    bool any() const { return removed + moved + kept > 0; }
};

// After the merge of the data set's area files: a record is stale when its start is not before
// windowStart, lies inside a covered span of its channel, and no programme of `run` has its
// channel and start. An unmarked stale record (flag and Categorie 0 or null) is removed; a marked
// one is removed only when a programme of `run` on its channel overlaps it with the same title,
// whose record of the data set then takes its marks (flag OR-ed, a Categorie of 0 replaced).
// A record of such a span that a programme of `run` matched, but whose end (which a merge only
// moves later) reaches past the next programme's start there, takes that programme's end: the
// site moved the next programme earlier.
// channelFilter is set as MergeAreaRecord sets it; the table must be filtered.
StaleCounts DropStaleRecords(ProgrammeTable& dataSet, const ChannelSpans& covered,
                             const RunProgrammes& run, TDateTime windowStart,
                             std::string& channelFilter);

// "データセット<n+1>: 古い番組 <r>件を削除、予約のある <m>件を移動、<k>件を保持"
std::string StaleLogLine(int number, const StaleCounts& counts);

}  // namespace kestrel
