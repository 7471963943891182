/*
 * Finds the records of a data set that this run's pages no longer list, removes them, and carries
 * the host's marks over to the programme's new record. RunProgrammes is filled through Add, put in
 * order by Seal and searched after that, since its searches are binary and SameTitleOver reads
 * endsUpTo. DropStaleRecords goes over the table once and just collects work; then it moves marks,
 * cuts ends and removes rows, in that order, because the row numbers and row pointers it collected
 * must hold until the removal.
 */
#include "merge/stale_records.h"

#include <algorithm>

#include "base/diagnostic_log.h"
#include "base/page_markers.h"
#include "merge/merge_record.h"
#include "run/covered_spans.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

// A record that ends at or before its start takes the instant of its start.
TDateTime EndOf(TDateTime start, TDateTime end) { return end > start ? end : start; }

}  // namespace

// Both comparisons are strict, so 10:00-11:00 and 11:00-12:00 do not overlap. An instant has to
// lie strictly inside the other span: 10:30 overlaps 10:00-11:00, but 10:00 does not, and neither
// do two equal instants.
bool TimesOverlap(TDateTime start1, TDateTime end1, TDateTime start2, TDateTime end2) {
    return start1 < EndOf(start2, end2) && start2 < EndOf(start1, end1);
}

// The title is stored without its markers because SameTitleOver strips the title it is given
// before it compares.
void RunProgrammes::Add(const ProgrammeRecord& record) {
    channels_[record.channel].byStart.push_back(
        {record.start, record.end, std::string(TitleWithoutMarkers(record.title))});
}

void RunProgrammes::Seal() {
    for (auto& [name, channel] : channels_) {
        // Stable, so that programmes with equal starts stay in the order added; SameTitleOver then
        // returns the first added of them.
        std::stable_sort(channel.byStart.begin(), channel.byStart.end(),
                         [](const Programme& a, const Programme& b) { return a.start < b.start; });
        channel.endsUpTo.clear();
        // A running maximum: ends of 12:00, 10:00 and 11:00 become 12:00, 12:00 and 12:00. It
        // never falls from one place to the next, which lets SameTitleOver stop early.
        TDateTime latest = 0;
        for (const Programme& p : channel.byStart) {
            latest = std::max(latest, EndOf(p.start, p.end));
            channel.endsUpTo.push_back(latest);
        }
    }
}

const RunProgrammes::Channel* RunProgrammes::Find(std::string_view channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
}

bool RunProgrammes::Channel::Has(TDateTime start) const {
    auto it = std::lower_bound(byStart.begin(), byStart.end(), start,
                               [](const Programme& p, TDateTime t) { return p.start < t; });
    return it != byStart.end() && it->start == start;
}

TDateTime RunProgrammes::Channel::EndAt(TDateTime start) const {
    auto it = std::lower_bound(byStart.begin(), byStart.end(), start,
                               [](const Programme& p, TDateTime t) { return p.start < t; });
    // The ends are taken as listed, not through EndOf, so the result can be 0 or lie before the
    // start; the caller must test for that.
    TDateTime end = 0;
    for (; it != byStart.end() && it->start == start; ++it) end = std::max(end, it->end);
    return end;
}

TDateTime RunProgrammes::Channel::NextStart(TDateTime start) const {
    // upper_bound steps over further programmes at the same start, which would otherwise count as
    // the next one.
    auto it = std::upper_bound(byStart.begin(), byStart.end(), start,
                               [](TDateTime t, const Programme& p) { return t < p.start; });
    return it == byStart.end() ? kNoStart : it->start;
}

const RunProgrammes::Programme* RunProgrammes::Channel::SameTitleOver(
    TDateTime start, TDateTime end, std::string_view title) const {
    const std::string_view plain = TitleWithoutMarkers(title);
    // Programmes that start before the record ends, walked back while one of them may still
    // end after the record starts.
    const TDateTime until = EndOf(start, end);
    // j is the number of programmes that start before `until`; the ones from j on start too late
    // to overlap.
    size_t j = static_cast<size_t>(
        std::lower_bound(byStart.begin(), byStart.end(), until,
                         [](const Programme& p, TDateTime t) { return p.start < t; }) -
        byStart.begin());
    const Programme* found = nullptr;
    // endsUpTo[j - 1] is the latest end among the first j programmes, so once it is not after
    // start, no earlier one can overlap. With 9:00-12:00 and 9:30-10:00 listed and a record at
    // 11:00, the short programme does not end the walk: the value at its place is 12:00.
    while (j > 0 && endsUpTo[j - 1] > start) {
        --j;
        const Programme& p = byStart[j];
        // The walk goes backwards and overwrites earlier finds, so the match with the earliest
        // start is left at the end.
        if (TimesOverlap(start, end, p.start, p.end) && p.plainTitle == plain) found = &p;
    }
    return found;
}

StaleCounts DropStaleRecords(ProgrammeTable& dataSet, const ChannelSpans& covered,
                             const RunProgrammes& run, TDateTime windowStart,
                             std::string& channelFilter) {
    StaleCounts counts;
    // Returns before anything is touched: both filters stay as the caller left them.
    if (covered.empty()) return counts;
    struct Move {
        uint32_t row;
        std::string channel;
        TDateTime to;
        int32_t flag, categorie;
        const ProgrammeRow* stale;  // rows stay in place until RemoveRows
    };
    // What a channel id of the table stands for, looked up once.
    struct Known {
        // Tells a channel not yet looked up from one that was looked up and has neither spans nor
        // programmes.
        bool looked = false;
        const JoinedSpans* spans = nullptr;
        const RunProgrammes::Channel* run = nullptr;
    };
    std::vector<Known> known;
    struct Cut {
        uint32_t row;
        TDateTime end;
    };
    std::vector<uint32_t> drop;
    std::vector<Move> moves;
    std::vector<Cut> cuts;
    const int titleSlot = ProgrammeRow::TextSlot(kTitle);
    const bool diagnostics = DiagnosticsOn();
    const auto tell = [&](const char* what, const ProgrammeRow& row, const std::string& channel) {
        if (diagnostics) {
            Diagnostic(std::string("stale ") + what + ": " + channel + " " +
                       FormatIsoDateTime(row.start) + " " + std::string(row.text(titleSlot)));
        }
    };
    dataSet.ForEachRow([&](uint32_t r, const ProgrammeRow& row, const std::string& channel) {
        // Most records of a file grown over years are older than the window: one test each.
        if (!row.has(kStartDateTime) || row.start < windowStart) return;
        // The resize comes before the reference k is taken, as it may move the elements.
        if (row.channel >= known.size()) known.resize(row.channel + 1);
        Known& k = known[row.channel];
        if (!k.looked) {
            k = {true, covered.Find(channel), run.Find(channel)};
        }
        if (!k.spans || !k.spans->Covers(row.start)) return;
        if (k.run && k.run->Has(row.start)) {
            const TDateTime listed = k.run->EndAt(row.start);
            const TDateTime next = k.run->NextStart(row.start);
            // A record of 20:00-22:00 whose programme is now listed as 20:00-21:00, with the next
            // at 21:00, is cut to 21:00. If the listing itself runs past the next start, the end
            // stays. With no next programme, next is kNoStart and the first comparison fails.
            if (row.has(kEndDateTime) && row.end > next && listed > row.start && listed <= next) {
                cuts.push_back({r, listed});
            }
            return;
        }
        const int32_t flag = row.has(kFlag) ? row.flag : 0;
        const int32_t categorie = row.has(kCategorie) ? row.categorie : 0;
        if (flag == 0 && categorie == 0) {
            drop.push_back(r);
            ++counts.removed;
            tell("removed", row, channel);
            return;
        }
        // A missing end becomes 0, which EndOf turns into the instant of the start.
        const TDateTime end = row.has(kEndDateTime) ? row.end : 0;
        const auto* to =
            k.run ? k.run->SameTitleOver(row.start, end, row.text(titleSlot)) : nullptr;
        if (!to) {
            ++counts.kept;
            tell("kept", row, channel);
            return;
        }
        moves.push_back({r, channel, to->start, flag, categorie, &row});
    });
    // The marks go first: a record whose new one cannot be found keeps them itself.
    for (const Move& m : moves) {
        // On failure the row is not put in drop, so its marks are not lost with it.
        if (!LocateProgramme(dataSet, m.channel, m.to, channelFilter)) {
            ++counts.kept;
            tell("kept", *m.stale, m.channel);
            continue;
        }
        tell("moved", *m.stale, m.channel);
        dataSet.EditRecord();
        dataSet.WriteInteger("flag", dataSet.ReadInteger("flag") | m.flag);
        // A Categorie the new record already has wins, also one that an earlier move has just
        // written.
        if (dataSet.ReadInteger("Categorie") == 0) dataSet.WriteInteger("Categorie", m.categorie);
        dataSet.PostRecord();
        drop.push_back(m.row);
        ++counts.moved;
    }
    // Row numbers still hold here, as no row has been removed yet.
    for (const Cut& c : cuts) {
        dataSet.GoToRow(c.row);
        dataSet.EditRecord();
        dataSet.WriteDateTime("EndDateTime", c.end);
        dataSet.PostRecord();
        ++counts.endsCut;
    }
    // LocateProgramme leaves both filters on the channel of the last move, so both are cleared
    // together.
    channelFilter.clear();
    dataSet.ClearFieldFilter();
    // Moved rows were appended after the removed ones; sorting puts the two kinds into one
    // ascending list.
    std::sort(drop.begin(), drop.end());
    dataSet.RemoveRows(drop);
    return counts;
}

// number counts from 0 and is shown from 1. Cut ends are not part of the line.
std::string StaleLogLine(int number, const StaleCounts& counts) {
    return "データセット" + std::to_string(number + 1) + ": 古い番組 " +
           std::to_string(counts.removed) + "件を削除、予約のある " + std::to_string(counts.moved) +
           "件を移動、" + std::to_string(counts.kept) + "件を保持";
}

}  // namespace kestrel
