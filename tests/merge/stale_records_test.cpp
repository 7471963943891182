// Records the site no longer lists, judged after a merge: the rule in cases, and the rule against
// a plain restatement of it over random data set files, spans and area records.
#include "merge/stale_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/page_markers.h"
#include "merge/merge_record.h"
#include "run/covered_spans.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

const TDateTime kStaleDay = EncodeDate(2005, 1, 6);
// Whole minutes are divided once, so two calls for the same clock time give identical doubles and
// starts can be compared with ==. At(10, 30) adds 630 / 1440 = 0.4375 of a day.
TDateTime At(int hour, int minute = 0) { return kStaleDay + (hour * 60 + minute) / 1440.0; }

struct Row {
    std::string channel;
    TDateTime start = 0, end = 0;
    std::string title;
    int categorie = 0;
    int flag = 0;
    // Takes part in operator==, and Records() leaves it false, so an expected row must leave it
    // false too, even where the input row set it.
    bool nullMarks = false;  // Categorie and flag left without a value, as a loaded file has them

    bool operator==(const Row&) const = default;
};

// gtest finds this by argument-dependent lookup and prints rows with it when a comparison fails.
// nullMarks is not printed, so two rows that differ only there look alike in the message.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.channel << " " << FormatIsoDateTime(r.start) << "-" << FormatIsoDateTime(r.end)
               << " " << r.title << " c" << r.categorie << " f" << r.flag;
}

void Append(ProgrammeTable& t, const Row& r) {
    t.AppendRecord();
    t.WriteText("TVChannel", r.channel);
    t.WriteDateTime("StartDateTime", r.start);
    // An end of 0 means none was given: the field is left unwritten rather than set to the zero
    // date, and reads back as 0.
    if (r.end != 0) t.WriteDateTime("EndDateTime", r.end);
    t.WriteText("Title", r.title);
    if (!r.nullMarks) {
        t.WriteInteger("Categorie", r.categorie);
        t.WriteInteger("flag", r.flag);
    }
    t.PostRecord();
}

std::vector<Row> Records(ProgrammeTable& t) {
    std::vector<Row> out;
    // The filter goes off so that records of all channels are seen, and it stays off with the
    // cursor at the end. A caller that goes on working with the table has to switch it on again,
    // as Run does.
    t.SetFiltered(false);
    for (t.MoveFirst(); !t.AtEnd(); t.MoveNext()) {
        out.push_back({t.ReadText("TVChannel"), t.ReadDateTime("StartDateTime"),
                       t.ReadDateTime("EndDateTime"), t.ReadText("Title"),
                       t.ReadInteger("Categorie"), t.ReadInteger("flag")});
    }
    return out;
}

// A read page's reach for one channel of one area. The span is half open: a record starting at
// span.start is inside it, one starting at span.end is not.
struct Span {
    int area;
    std::string channel;
    TimeSpan span;
};

// A data set table as the build stage has it: the file's records, then this run's area records
// merged in, then the stale ones judged.
class StaleFixture {
  public:
    StaleFixture() {
        // The handler captures this and reads filter_ afresh for each record, so a change of
        // filter_ needs no new handler, but the fixture must stay where it was built. An empty
        // filter_ accepts all channels.
        mas_.SetOnFilterRecord([this](ProgrammeTable& t, bool& accept) {
            accept = filter_.empty() || t.ReadText("TVChannel") == filter_;
        });
        mas_.SetPersistentFile("");
        mas_.Open();
        mas_.SetFiltered(true);
        sub_.SetPersistentFile("");
        sub_.Open();
    }

    // Runs once per fixture, as the records are appended to tables that are never emptied. The
    // order matters: area records are both noted in run and merged into mas_, run is sealed before
    // it is used, and only then is mas_ judged. The returned counts tell what the judging did, not
    // the merge.
    StaleCounts Run(const std::vector<Row>& dataSet, const std::vector<Row>& area,
                    const std::vector<Span>& spans, TDateTime windowStart,
                    std::vector<Row>* merged = nullptr) {
        for (const Row& r : dataSet) Append(mas_, r);
        for (const Row& r : area) Append(sub_, r);
        RunProgrammes run;
        for (sub_.MoveFirst(); !sub_.AtEnd(); sub_.MoveNext()) {
            run.Add(sub_.ReadRecord());
            MergeAreaRecord(sub_, mas_, filter_);
        }
        run.Seal();
        // The copy has to be taken here, between merging and judging, because DropStaleRecords
        // changes mas_ in place. PlainRule starts from this copy.
        if (merged) {
            *merged = Records(mas_);
            // Records() switched the filter off; the judging gets the table filtered, as the
            // constructor set it up and as it is when no copy is asked for.
            mas_.SetFiltered(true);
        }
        CoveredSpans covered;
        for (const Span& s : spans) covered.Add(s.area, s.channel, s.span);
        AreaFlags flags{};
        // The data set covers areas 12 and 10, so a span of area 27 is left out by Of(flags).
        // PlainRule names the same two numbers and has to change along with this line.
        flags[12] = flags[10] = true;
        return DropStaleRecords(mas_, covered.Of(flags), run, windowStart, filter_);
    }
    std::vector<Row> Left() { return Records(mas_); }

  private:
    // Declared before mas_ and therefore destroyed after it, since the table's filter handler
    // refers to it. The merge and the judging are handed the same string.
    std::string filter_;
    ProgrammeTable mas_{MasTableSettings()};
    ProgrammeTable sub_{SubTableSettings()};
};

const std::string kA = "ＮＨＫ総合", kB = "ＴＢＳ";

TEST(StaleRecords, RemovesWhatTheReReadPagesNoLongerListAndMovesTheHostsMarks) {
    struct Case {
        const char* what;
        std::vector<Row> dataSet, area;
        std::vector<Span> spans;
        std::vector<Row> left;
        // Ends that were cut have no count here; in these cases a cut shows only through the end
        // times in left.
        size_t removed, moved, kept;
    };
    const std::vector<Span> aSpan = {{12, kA, {At(10), At(11)}}};
    // Rows in left stand in table order: surviving data set records first, then those the merge
    // added. In the case of the programme moved earlier, the merge keeps 10:30 as the end of Ｘ
    // although 10:25 is listed. Ｙ now starts at 10:25, inside that end, so it is cut to 10:25, and
    // the old Ｙ at 10:30 goes as unlisted. Where the next start is 10:40 and the kept end is 10:40
    // too, nothing overlaps and the end stays.
    const Case cases[] = {
        {"a moved programme's old record goes",
         {{kA, At(10), At(10, 30), "ニュース"}},
         {{kA, At(10, 5), At(10, 35), "ニュース"}},
         aSpan,
         {{kA, At(10, 5), At(10, 35), "ニュース"}},
         1,
         0,
         0},
        {"a dropped programme's record goes, loaded without marks too",
         {{kA, At(10), At(10, 30), "Ｘ"}, {kA, At(10, 30), At(11), "Ｙ", 0, 0, true}},
         {{kA, At(10), At(11), "Ｘ"}},
         aSpan,
         {{kA, At(10), At(11), "Ｘ"}},
         1,
         0,
         0},
        {"the same start is merged, never stale",
         {{kA, At(10), At(10, 30), "Ｘ", 4}},
         {{kA, At(10), At(10, 30), "Ｘ"}},
         aSpan,
         {{kA, At(10), At(10, 30), "Ｘ", 4}},
         0,
         0,
         0},
        {"the span's end is not inside it; other times and channels are not either",
         {{kA, At(11), At(11, 30), "Ｚ"},
          {kA, At(9, 55), At(10, 5), "前"},
          {kB, At(10, 10), At(10, 20), "別"}},
         {{kA, At(10, 5), At(10, 30), "Ｘ"}},
         aSpan,
         {{kA, At(11), At(11, 30), "Ｚ"},
          {kA, At(9, 55), At(10, 5), "前"},
          {kB, At(10, 10), At(10, 20), "別"},
          {kA, At(10, 5), At(10, 30), "Ｘ"}},
         0,
         0,
         0},
        {"a span of an area the data set does not cover removes nothing",
         {{kA, At(10), At(10, 30), "Ｘ"}},
         {{kA, At(10, 5), At(10, 30), "Ｘ"}},
         {{27, kA, {At(10), At(11)}}},
         {{kA, At(10), At(10, 30), "Ｘ"}, {kA, At(10, 5), At(10, 30), "Ｘ"}},
         0,
         0,
         0},
        {"a span of the same channel name from the data set's other area counts",
         {{kA, At(10), At(10, 30), "Ｘ"}},
         {{kA, At(10, 5), At(10, 30), "Ｘ"}},
         {{10, kA, {At(10), At(11)}}},
         {{kA, At(10, 5), At(10, 30), "Ｘ"}},
         1,
         0,
         0},
        {"a marked record follows its programme (page markers aside); the new one takes its "
         "marks",
         {{kA, At(10), At(10, 30), "　ニュース【再】【文字】", 5, 2}},
         {{kA, At(10, 5), At(10, 35), "ニュース 【新】"}},
         aSpan,
         {{kA, At(10, 5), At(10, 35), "ニュース 【新】", 5, 2}},
         0,
         1,
         0},
        {"a category the new record has is kept, the flags are joined",
         {{kA, At(10), At(10, 30), "Ｘ", 5, 1}},
         {{kA, At(10, 5), At(10, 35), "Ｘ", 3}},
         aSpan,
         {{kA, At(10, 5), At(10, 35), "Ｘ", 3, 1}},
         0,
         1,
         0},
        {"a programme moved earlier cuts the end the merge kept of the one before it",
         {{kA, At(10), At(10, 30), "Ｘ"}, {kA, At(10, 30), At(11), "Ｙ"}},
         {{kA, At(10), At(10, 25), "Ｘ"}, {kA, At(10, 25), At(11), "Ｙ"}},
         aSpan,
         {{kA, At(10), At(10, 25), "Ｘ"}, {kA, At(10, 25), At(11), "Ｙ"}},
         1,
         0,
         0},
        {"an end without a later programme of this run inside it stays",
         {{kA, At(10), At(10, 40), "Ｘ"}, {kB, At(10), At(11), "別"}},
         {{kA, At(10), At(10, 25), "Ｘ"},
          {kA, At(10, 40), At(11), "Ｙ"},
          {kB, At(10), At(10, 30), "別"}},
         {{12, kA, {At(10), At(11)}}, {12, kB, {At(10), At(10, 30)}}},
         {{kA, At(10), At(10, 40), "Ｘ"},
          {kB, At(10), At(11), "別"},
          {kA, At(10, 40), At(11), "Ｙ"}},
         0,
         0,
         0},
        {"a marked record of a retitled programme stays",
         {{kA, At(10), At(10, 30), "ニュース", 5}},
         {{kA, At(10, 5), At(10, 35), "天気"}},
         aSpan,
         {{kA, At(10), At(10, 30), "ニュース", 5}, {kA, At(10, 5), At(10, 35), "天気"}},
         0,
         0,
         1},
        {"a marked record of a dropped programme stays: the same title elsewhere is no move",
         {{kA, At(10), At(10, 30), "Ｘ", 5}},
         {{kA, At(10, 30), At(11), "Ｘ"}},
         aSpan,
         {{kA, At(10), At(10, 30), "Ｘ", 5}, {kA, At(10, 30), At(11), "Ｘ"}},
         0,
         0,
         1},
        {"a marker the new listing lacks is no other title",
         {{kA, At(10), At(10, 30), "Ｘ【再】", 5}},
         {{kA, At(10, 5), At(10, 35), "Ｘ"}},
         aSpan,
         {{kA, At(10, 5), At(10, 35), "Ｘ", 5}},
         0,
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StaleFixture f;
        // A window start one day earlier keeps the window out of these cases, so that only spans,
        // starts, titles and marks decide.
        const StaleCounts counts = f.Run(c.dataSet, c.area, c.spans, kStaleDay - 1);
        EXPECT_EQ(f.Left(), c.left);
        EXPECT_EQ(counts.removed, c.removed);
        EXPECT_EQ(counts.moved, c.moved);
        EXPECT_EQ(counts.kept, c.kept);
    }
}

TEST(StaleRecords, NothingBeforeTheWindowStartIsJudged) {
    StaleFixture f;
    // The span from 9:00 to 11:00 covers this start and the run lists only 10:05, so the record
    // would be removed, but 10:00 lies before the window start of 10:01. Both the old and the new
    // record are left.
    const std::vector<Row> dataSet = {{kA, At(10), At(10, 30), "Ｘ"}};
    const StaleCounts counts =
        f.Run(dataSet, {{kA, At(10, 5), At(10, 30), "Ｘ"}}, {{12, kA, {At(9), At(11)}}}, At(10, 1));
    EXPECT_FALSE(counts.any());
    EXPECT_EQ(f.Left().size(), 2u);
}

TEST(StaleRecords, TitlesReadWithoutTheirPageMarkers) {
    struct Case {
        std::string title, plain;
    };
    // Markers are taken off the end only, one after another, with ordinary and full-width blanks
    // around them. A title that is nothing but a marker therefore becomes empty. The second byte
    // of ソ is 0x5C in code page 932, a backslash if bytes are read singly.
    const Case cases[] = {
        {"ニュース【再】", "ニュース"},
        {" ニュース 【新】【文字】　", "ニュース"},
        {"【再】ニュース", "【再】ニュース"},      // at the start it is part of the title
        {"ニュース【字幕】", "ニュース【字幕】"},  // not a marker of the pages
        {"【再】", ""},
        {"ソ【再】", "ソ"},
        // 0x83 before "【": the bytes of "【" start on a second byte here
        {std::string("\x83\x81\x79\x8d\xc4\x81\x7a"), std::string("\x83\x81\x79\x8d\xc4\x81\x7a")},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleWithoutMarkers(c.title), c.plain) << c.title;
}

TEST(StaleRecords, OverlapTakesARecordWithoutLengthAsTheInstantOfItsStart) {
    struct Case {
        TDateTime s1, e1, s2, e2;
        bool overlap;
    };
    // An end of 0 or one equal to the start makes an instant, which overlaps a range it falls
    // into: 2 is inside 1-3, while 3 is not, because ends are exclusive. For the same reason 1-2
    // and 2-3 only touch. Two instants do not overlap even when they are equal.
    const Case cases[] = {
        {1, 3, 2, 4, true},  {1, 2, 2, 3, false}, {1, 4, 2, 3, true},  {2, 0, 1, 3, true},
        {3, 0, 1, 3, false}, {1, 3, 2, 2, true},  {2, 2, 2, 2, false}, {5, 6, 1, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimesOverlap(c.s1, c.e1, c.s2, c.e2), c.overlap)
            << c.s1 << "-" << c.e1 << " " << c.s2 << "-" << c.e2;
    }
}

// The rule restated plainly, over the merged records in their order.
std::vector<Row> PlainRule(std::vector<Row> merged, const std::vector<Row>& area,
                           const std::vector<Span>& spans, TDateTime windowStart,
                           StaleCounts& counts) {
    const auto covered = [&](const Row& r) {
        for (const Span& s : spans) {
            if ((s.area == 12 || s.area == 10) && s.channel == r.channel &&
                r.start >= s.span.start && r.start < s.span.end)
                return true;
        }
        return false;
    };
    // Title comparison and TimesOverlap are shared with the code under test, so agreement with
    // this rule says nothing about those two; the two tables of cases above check them.
    const auto plain = [](const std::string& t) { return std::string(TitleWithoutMarkers(t)); };
    // Records are only marked as gone during the loop. Erasing them at once would shift the
    // indexes and invalidate the reference r.
    std::vector<bool> gone(merged.size(), false);
    for (size_t i = 0; i < merged.size(); ++i) {
        const Row& r = merged[i];
        if (r.start < windowStart || !covered(r)) continue;
        bool sameStart = false;
        for (const Row& a : area) sameStart |= a.channel == r.channel && a.start == r.start;
        if (sameStart) {
            // listed becomes the latest end this run gives for the same start, 0 if it gives none.
            // next is the earliest later start on the channel; 1e9 lies far beyond the dates used,
            // so without a later programme no end can pass it.
            TDateTime listed = 0, next = 1e9;
            for (const Row& a : area) {
                if (a.channel != r.channel) continue;
                if (a.start == r.start) listed = std::max(listed, a.end);
                if (a.start > r.start) next = std::min(next, a.start);
            }
            // The kept end must run past the next programme while the listed end is a real one,
            // after the start, and does not itself pass next. With end 10:30, listed 10:25 and
            // next 10:25 the end becomes 10:25. A listed end of 0, or one equal to the start, cuts
            // nothing.
            if (r.end != 0 && r.end > next && listed > r.start && listed <= next) {
                merged[i].end = listed;
                ++counts.endsCut;
            }
            continue;
        }
        // Marks without a value read back as 0, so records loaded that way count as unmarked and
        // go without a search for a successor.
        if (r.categorie == 0 && r.flag == 0) {
            gone[i] = true;
            ++counts.removed;
            continue;
        }
        // Among overlapping listings of the same plain title the earliest start wins. Without the
        // overlap a repeat later in the day would pass for a move: 10:00-10:30 against 10:30-11:00
        // does not count.
        const Row* to = nullptr;
        for (const Row& a : area) {
            if (a.channel == r.channel && TimesOverlap(r.start, r.end, a.start, a.end) &&
                plain(a.title) == plain(r.title) && (!to || a.start < to->start))
                to = &a;
        }
        if (!to) {
            ++counts.kept;
            continue;
        }
        for (Row& target : merged) {
            // The first record in table order with that channel and start takes the marks. Its
            // start is listed in this run, so it goes through the same-start branch itself and
            // cannot hand the marks on.
            if (target.channel == to->channel && target.start == to->start) {
                target.flag |= r.flag;
                // A category already there is kept: old 5 and new 3 give 3. If several old records
                // move to one target, the first with a category fills it and the flags of all are
                // joined.
                if (target.categorie == 0) target.categorie = r.categorie;
                break;
            }
        }
        gone[i] = true;
        ++counts.moved;
    }
    std::vector<Row> left;
    for (size_t i = 0; i < merged.size(); ++i) {
        if (!gone[i]) left.push_back(merged[i]);
    }
    return left;
}

TEST(StaleRecords, AgreesWithThePlainRuleOverRandomDataSets) {
    // A fixed seed, with % instead of a standard distribution, gives the same data with any
    // standard library, so a failing round number can be run again. An added or moved pick()
    // changes all data after it.
    std::mt19937 random(20261221);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string channels[] = {kA, kB, "ソニー"};
    const std::string titles[] = {"Ｘ", "Ｘ【再】", "Ｙ", " Ｙ【新】【文字】", "Ｚ"};
    // Starts on a five-minute grid over a few hours, some before the window start.
    const auto time = [&] { return At(8) + pick(60) * 5 / 1440.0; };
    const auto record = [&](bool marks) {
        Row r{channels[pick(3)], time(), 0, titles[pick(5)]};
        const int shape = pick(4);
        // A quarter of the records have no end, a quarter end at their start, and the rest last 5
        // to 60 minutes.
        r.end = shape == 0 ? 0 : shape == 1 ? r.start : r.start + (1 + pick(12)) * 5 / 1440.0;
        if (marks) {
            r.nullMarks = pick(4) == 0;
            if (!r.nullMarks) {
                r.categorie = pick(3) == 0 ? 1 + pick(9) : 0;
                r.flag = pick(4) == 0 ? 1 << pick(3) : 0;
            }
        } else {
            // Some listed programmes bring a category of their own, so that moves onto an already
            // filled category come up too.
            r.categorie = pick(6) == 0 ? 1 + pick(9) : 0;
        }
        return r;
    };
    StaleCounts seen;  // every kind of outcome must have come up
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::vector<Row> dataSet, area;
        std::vector<Span> spans;
        for (int i = pick(30); i > 0; --i) dataSet.push_back(record(true));
        for (int i = pick(20); i > 0; --i) area.push_back(record(false));
        for (int i = pick(6); i > 0; --i) {
            const TDateTime a = time(), b = time();
            // About a third of the spans belong to area 27, which must have no effect. When both
            // times are equal and no step is added the span is empty and covers nothing.
            spans.push_back({pick(3) == 0 ? 27 : (pick(2) ? 12 : 10),
                             channels[pick(3)],
                             {std::min(a, b), std::max(a, b) + pick(2) * 5 / 1440.0}});
        }
        const TDateTime windowStart = At(8) + pick(20) * 5 / 1440.0;
        StaleFixture f;
        std::vector<Row> merged;
        const StaleCounts counts = f.Run(dataSet, area, spans, windowStart, &merged);
        StaleCounts want;
        // PlainRule fills want through its reference parameter, so this comparison has to stand
        // before those of the counts.
        EXPECT_EQ(f.Left(), PlainRule(merged, area, spans, windowStart, want));
        EXPECT_EQ(counts.removed, want.removed);
        EXPECT_EQ(counts.moved, want.moved);
        EXPECT_EQ(counts.kept, want.kept);
        EXPECT_EQ(counts.endsCut, want.endsCut);
        // Stops at the first round that disagrees; the trace then names that round alone.
        if (HasFailure()) break;
        seen.endsCut += counts.endsCut;
        seen.removed += counts.removed;
        seen.moved += counts.moved;
        seen.kept += counts.kept;
    }
    // Without these the agreement could be hollow: random data that never led to a move, say,
    // would pass without testing one.
    EXPECT_GT(seen.removed, 0u);
    EXPECT_GT(seen.moved, 0u);
    EXPECT_GT(seen.kept, 0u);
    EXPECT_GT(seen.endsCut, 0u);
}

TEST(StaleRecords, TheLogLineCountsEachKind) {
    // The index 0 is printed as data set 1, and 12 is the removed count.
    EXPECT_EQ(StaleLogLine(0, {12, 1, 1}),
              "データセット1: 古い番組 12件を削除、予約のある 1件を移動、1件を保持");
}

}  // namespace
}  // namespace kestrel
